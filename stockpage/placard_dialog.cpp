#include "stockpage/placard_dialog.h"

#include "foundation/text_codec.h"
#include "marketdata/quote_engine.h"
#include "platform/kernel/kernel_files.h"

#include <cstdio>
#include <cstdlib>

namespace {

const DialogTemplate kPlacardTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 400, 300, u"弹出公告", 8, u"MS Shell Dlg",
    {
        {IDC_PLACARD_NEXT, WC_BUTTON, u"下一条", WS_VISIBLE | WS_TABSTOP, 300, 270, 43, 15},
        {IDC_PLACARD_PREVIOUS, WC_BUTTON, u"上一条", WS_VISIBLE | WS_TABSTOP, 250, 270, 43, 15},
    },
};

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kButtonWidth = 86;
constexpr int kButtonHeight = 30;
constexpr int kBottomBand = 45;

PlacardHelperFactory& Factory() {
  static PlacardHelperFactory factory;
  return factory;
}

std::u16string Wide(const char* utf8) {
  std::u16string out;
  WCHAR* wide = Utf8ToUtf16Alloc(utf8 ? utf8 : "");
  if (wide) {
    out = wide;
    std::free(wide);
  }
  return out;
}

}  // namespace

void SetPlacardHelperFactory(PlacardHelperFactory factory) { Factory() = std::move(factory); }

std::string FileUrlOfPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

CPlacardDlg::CPlacardDlg(CWnd* owner) : VexloDialog(IDD_PLACARD, owner), owner_(owner) {
  if (!FindDialogTemplate(IDD_PLACARD)) RegisterDialogTemplate(IDD_PLACARD, &kPlacardTemplate);
}

CPlacardDlg::~CPlacardDlg() {
  browser_.reset();
  FreeAnnouncementRecords(records_, count_);
}

void CPlacardDlg::SetAnnouncements(const AnnouncementRecord* records, int count) {
  FreeAnnouncementRecords(records_, count_);
  records_ = CopyAnnouncementRecords(records, count, &count_);
}

BOOL CPlacardDlg::OnInitDialog() {
  VexloDialog::OnInitDialog();
  // The helper object exists before its window and its browser: it keeps
  // what the first announcement sends until the browser is ready.
  browser_ = Factory() ? Factory()() : nullptr;
  current_ = 0;
  // An empty list shows nothing; neither button leads anywhere.
  if (count_ == 0) {
    if (CWnd* b = GetDlgItem(IDC_PLACARD_NEXT)) b->EnableWindow(FALSE);
    if (CWnd* b = GetDlgItem(IDC_PLACARD_PREVIOUS)) b->EnableWindow(FALSE);
  }
  ShowAnnouncement(0);

  MoveWindow(0, 0, kWidth, kHeight);
  CenterWindow();
  if (CWnd* b = GetDlgItem(IDC_PLACARD_PREVIOUS))
    b->MoveWindow(kWidth - 212, kHeight - 65, kButtonWidth, kButtonHeight);
  if (CWnd* b = GetDlgItem(IDC_PLACARD_NEXT))
    b->MoveWindow(kWidth - kButtonWidth - 20, kHeight - 65, kButtonWidth, kButtonHeight);

  if (!browser_) return TRUE;
  CRect client;
  GetClientRect(&client);
  const int width = client.Width();
  const int height = kHeight - kBottomBand;
  if (!browser_->Window()->Create(nullptr, u"", WS_CHILD, CRect(0, 0, width, height), this, 0)) return TRUE;
  browser_->SetHost(this);
  browser_->SetOwner(m_hWnd);
  browser_->StartBrowserSized(u"about:blank", this, width, height);
  return TRUE;
}

void CPlacardDlg::ShowAnnouncement(int index) {
  if (index < 0 || index >= count_) return;
  if (CWnd* b = GetDlgItem(IDC_PLACARD_PREVIOUS)) b->EnableWindow(index > 0);
  if (CWnd* b = GetDlgItem(IDC_PLACARD_NEXT)) b->EnableWindow(index < count_ - 1);
  if (!browser_) return;
  const AnnouncementRecord& r = records_[index];
  if (r.isUrl) {
    browser_->Navigate(Wide(r.url).c_str());
    return;
  }
  char line[256] = {};
  std::snprintf(line, sizeof line, "%s:%s&nbsp;&nbsp;&nbsp;&nbsp;%s:%s", "撰写作者", r.author, "发布日期", r.date);
  std::string html = "<h1>";
  html += r.title;
  html += "</h1><h2>";
  html += line;
  html += "</h2><h3>";
  html += r.content ? r.content : "";
  html += "</h3>";
  browser_->SetNewsHtml(Wide(html.c_str()).c_str());
  const std::string page = ProgramFolder() + "res/default_html/pop.html";
  browser_->Navigate(Wide(FileUrlOfPath(page).c_str()).c_str());
}

void CPlacardDlg::Next() {
  ++current_;
  if (current_ < count_) {
    ShowAnnouncement(current_);
    return;
  }
  current_ = count_ - 1;
  ::MessageBoxW(m_hWnd, u"没有下一条", u"提示信息", MB_OK);
}

void CPlacardDlg::Previous() {
  --current_;
  if (current_ < 0) {
    current_ = 0;
    ::MessageBoxW(m_hWnd, u"没有上一条", u"提示信息", MB_OK);
    return;
  }
  ShowAnnouncement(current_);
}

BOOL CPlacardDlg::OnCmdMsg(UINT id, int code) {
  if (code == BN_CLICKED && id == IDC_PLACARD_NEXT) {
    Next();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_PLACARD_PREVIOUS) {
    Previous();
    return TRUE;
  }
  return VexloDialog::OnCmdMsg(id, code);
}

void CPlacardDlg::OnClose() {
  if (browser_) browser_->TerminateBrowser();
  VexloDialog::OnClose();
}

LRESULT CPlacardDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_WEB_COMMAND: {
      // The text stays the helper's copy: passed on, freed by the owner. A
      // copy that cannot be passed on is freed here.
      HWND owner = owner_ ? owner_->GetSafeHwnd() : nullptr;
      if (!owner || !::PostMessageW(owner, WM_WEB_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd)))
        delete[] reinterpret_cast<char*>(wParam);
      return 1;
    }
    case WM_SIZE: {
      const int cx = LOWORD(lParam), cy = HIWORD(lParam);
      if (browser_) browser_->MoveBrowser(RECT{0, 0, cx, cy - kBottomBand});
      DockCompanion();
      return VexloDialog::WindowProc(msg, wParam, lParam);
    }
    case WM_MOVE: {
      const LRESULT result = VexloDialog::WindowProc(msg, wParam, lParam);
      DockCompanion();
      return result;
    }
    default:
      return VexloDialog::WindowProc(msg, wParam, lParam);
  }
}

INT_PTR RunAnnouncementDialog(QuoteEngine* engine, CWnd* owner) {
  CPlacardDlg dialog(owner);
  if (engine) dialog.SetAnnouncements(engine->announcements, engine->announcementCount);
  return dialog.DoModal();
}
