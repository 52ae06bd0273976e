#include "shell/data_repair_dialog.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "foundation/config_store.h"
#include "foundation/http_request.h"
#include "foundation/user_folders.h"
#include "marketdata/code_dictionary.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"

using namespace data_repair_ids;

namespace {

constexpr UINT kStepMs = 400;
constexpr WCHAR kCaption[] = u"提示信息";

const DialogTemplate kRepairTemplate = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 317, 42, u"数据修正", 8, u"MS Shell Dlg",
    {
        {kStatus, WC_STATIC, u"", WS_VISIBLE | SS_LEFT, 8, 4, 299, 15},
        {kProgress, PROGRESS_CLASS, u"", WS_VISIBLE | WS_BORDER, 8, 19, 299, 15},
    },
};

std::string LocalVersion() {
  FileBlob* blob = LoadDictionaryVersion();
  std::string version = blob && blob->size > 0 ? std::string(blob->data, static_cast<size_t>(blob->size)) : "";
  FreeFileBlob(blob);
  if (version.size() > 0xFFFF) version.resize(0xFFFF);
  return version;
}

}  // namespace

std::string BuildDictionaryRequest(QuoteEngine* engine, const std::string& version) {
  if (engine == nullptr) return {};
  std::lock_guard<std::recursive_mutex> build(engine->buildLock);
  BeginQuoteRequest(engine, 1, 0, 0);
  const bool ok = PutRequestU16(engine, static_cast<uint32_t>(version.size())) &&
                  PutRequestBytes(engine, version.data(), static_cast<int>(version.size()));
  if (!ok) return {};
  FinishQuoteRequest(engine);
  return std::string(reinterpret_cast<const char*>(engine->sendBuffer), static_cast<size_t>(engine->sendLength));
}

CDataRepairDlg::CDataRepairDlg(CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kRepairTemplate);
}

CDataRepairDlg::~CDataRepairDlg() { AbandonRequest(); }

void CDataRepairDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kProgress, progress_);
  DDX_Text(dx, kStatus, status_);
}

BOOL CDataRepairDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU, 0);
  replyTarget_ = m_hWnd;
  progress_.SetRange(0, 100);
  ShowState(u"删除本地版本信息文件...", 0, 0);
  SetTimer(kStepTimer, kStepMs, nullptr);
  return TRUE;
}

void CDataRepairDlg::ShowState(const WCHAR* status, int step, int progress) {
  if (status) status_ = status;
  step_ = step;
  progress_.SetPos(progress);
  UpdateData(FALSE);
}

void CDataRepairDlg::OnTimer(UINT_PTR id) {
  if (id != kStepTimer) return CDialog::OnTimer(id);
  KillTimer(kStepTimer);
  switch (step_) {
    case 0:
      SaveDictionaryVersion("0", 1);
      ShowState(u"清除本地数据库数据...", 1, 5);
      SetTimer(kStepTimer, kStepMs, nullptr);
      break;
    case 1: {
      // Only prepared here: the delete runs with the reply's records, in
      // one transaction, once a valid reply has arrived.
      sqlite3_stmt* statement = nullptr;
      const int rc = db_ ? sqlite3_prepare_v2(db_, "delete from qdic where type != '0'", -1, &statement, nullptr)
                         : SQLITE_MISUSE;
      sqlite3_finalize(statement);
      if (rc != SQLITE_OK) {
        Fail(u"清除数据库失败!");
        return;
      }
      ShowState(u"重新请求数据字典数据...", 2, 10);
      SetTimer(kStepTimer, kStepMs, nullptr);
      break;
    }
    case 2:
      RequestDictionary();
      ShowState(u"更新数据字典数据中...", 3, 15);
      break;
    default:
      MessageBox(u"数据字典修复完成!", kCaption, MB_OK);
      EndDialog(IDCANCEL);
      break;
  }
}

void CDataRepairDlg::RequestDictionary() {
  AbandonRequest();
  const std::string body = BuildDictionaryRequest(engine_, LocalVersion());
  std::string address;
  if (engine_) {
    std::lock_guard<std::recursive_mutex> build(engine_->buildLock);
    address.assign(engine_->serviceAddress, strnlen(engine_->serviceAddress, sizeof(engine_->serviceAddress)));
  }
  requestId_ = StartHttpRequest(address.c_str(), body.data(), static_cast<int>(body.size()), MakeProxyString(),
                                &CDataRepairDlg::OnDictionaryReply, this);
}

int CDataRepairDlg::ApplyDictionary(const char* body, int length) {
  DictionaryReply reply;
  const int result = ApplyDictionaryRepairReply(reinterpret_cast<const unsigned char*>(body), length, &reply, true);
  return result == 1 ? kRepairDone : kRepairBad;
}

void CDataRepairDlg::OnDictionaryReply(HttpRequest* request, void* user, const char* body, int length, int status) {
  auto* dialog = static_cast<CDataRepairDlg*>(user);
  int kind = kRepairFailed;
  int value = 0;
  if (status == kHttpProgress) {
    kind = kRepairProgress;
    value = length;
  } else if (status == kHttpCompleted) {
    kind = ApplyDictionary(body, length);
  } else if (status == kHttpTimedOut) {
    kind = kRepairTimedOut;
  }
  (void)request;
  const HWND target = dialog->replyTarget_;
  if (target) ::PostMessageW(target, WM_REPAIR_REPLY, static_cast<WPARAM>(kind), value);
}

LRESULT CDataRepairDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_REPAIR_REPLY) return CDialog::WindowProc(message, wParam, lParam);
  if (requestId_ == 0) return 0;  // abandoned: nothing more to show
  switch (static_cast<int>(wParam)) {
    case kRepairProgress:
      progress_.SetPos(static_cast<int>(lParam) * 75 / 100 + 15);
      break;
    case kRepairDone:
      requestId_ = 0;
      ShowState(nullptr, 3, 100);
      SetTimer(kStepTimer, kStepMs, nullptr);
      break;
    case kRepairBad:
      requestId_ = 0;
      Fail(u"数据字典修复失败!");
      break;
    default:
      requestId_ = 0;
      MessageBox(wParam == kRepairTimedOut ? u"连接服务器超时，请检查网络连接！" : u"连接服务器失败，请检查网络连接！",
                 kCaption, MB_OK);
      PostMessage(WM_CLOSE);
      break;
  }
  return 0;
}

void CDataRepairDlg::Fail(const WCHAR* text) {
  MessageBox(text, kCaption, MB_OK);
  EndDialog(IDCANCEL);
}

void CDataRepairDlg::AbandonRequest() {
  const int id = requestId_.exchange(0);
  if (id) AbandonHttpRequest(id);
}

void CDataRepairDlg::OnCancel() {
  AbandonRequest();
  KillTimer(kStepTimer);
  CDialog::OnCancel();
}

void CDataRepairDlg::OnDestroy() {
  replyTarget_ = nullptr;
  AbandonRequest();
  CDialog::OnDestroy();
}
