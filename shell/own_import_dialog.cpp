#include "shell/own_import_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "controls/control_messages.h"
#include "foundation/registry_wrappers.h"
#include "foundation/user_folders.h"
#include "marketdata/own_stocks.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/own_import_files.h"

using namespace own_import_ids;

namespace {

constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kTextBytes = 512;  // names and data of the registry values

const DialogTemplate kImportTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 316, 183, u"导入自选股", 8,
    u"MS Shell Dlg",
    {
        {kList, WC_LISTVIEW, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 7, 7, 216, 122},
        {kFind, WC_BUTTON, u"开始查找", kButton, 242, 19, 50, 14},
        {kStopFind, WC_BUTTON, u"取消查找", kButton, 242, 50, 50, 14},
        {kHelp, WC_BUTTON, u"帮助", kButton, 242, 81, 50, 14},
        {kImport, WC_BUTTON, u"开始导入", kButton, 205, 162, 50, 14},
        {IDCANCEL, WC_BUTTON, u"取消", kButton, 259, 162, 50, 14},
    },
};

constexpr WCHAR kNadrelSearch[] = u"C:\\Program Files\\NadrelUnInstall\\NadrelUnInstall.exe";
constexpr WCHAR kNadrelExe[] = u"NadrelUnInstall.exe ";
constexpr WCHAR kDzhSearch[] = u"大智慧";
constexpr WCHAR kThsSearch[] = u"核新";

// A registry value's text: UTF-16 data up to its first zero, at most 512 bytes.
WString TextOf(const BYTE* data, DWORD size) {
  size = std::min(size, kTextBytes);
  WString text(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
  const size_t zero = text.find(u'\0');
  if (zero != WString::npos) text.resize(zero);
  return text;
}

// The registry files of a Wine prefix and the Uninstall keys each holds.
struct WineRegFile {
  const char* name;
  std::vector<WString> parents;
};

const WineRegFile kWineRegFiles[] = {
    {"system.reg",
     {u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
      u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}},
    {"user.reg", {u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}},
};

std::string WithSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

// A value's text as the registry walk reads it: at most 512 bytes.
WString Cut(WString text) {
  if (text.size() > kTextBytes / sizeof(WCHAR)) text.resize(kTextBytes / sizeof(WCHAR));
  return text;
}

// The entries of the program's own registry.
void ReadProgramRegistry(std::vector<UninstallEntry>* entries) {
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return;
  DWORD subKeys = 0, values = 0;
  QueryRegKeyInfo(root, nullptr, nullptr, &subKeys, &values);
  for (DWORD i = 0; i < subKeys; ++i) {
    WCHAR name[kTextBytes / sizeof(WCHAR)] = {};
    DWORD nameLength = kTextBytes / sizeof(WCHAR);
    if (EnumRegSubKey(root, i, name, &nameLength) != ERROR_SUCCESS) continue;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    UninstallEntry entry;
    for (DWORD v = 0;; ++v) {
      WCHAR valueName[kTextBytes / sizeof(WCHAR)] = {};
      DWORD valueNameLength = kTextBytes / sizeof(WCHAR);
      DWORD type = 0;
      std::vector<BYTE> data(kTextBytes);
      DWORD size = kTextBytes;
      LONG result = EnumRegValue(key, v, valueName, &valueNameLength, &type, data.data(), &size);
      if (result == ERROR_MORE_DATA) {
        // Longer data is read whole and cut at 512 bytes.
        valueNameLength = kTextBytes / sizeof(WCHAR);
        data.resize(size);
        result = EnumRegValue(key, v, valueName, &valueNameLength, &type, data.data(), &size);
      }
      if (result == ERROR_NO_MORE_ITEMS) break;
      if (result != ERROR_SUCCESS) continue;
      entry.values.emplace_back(WString(valueName, valueNameLength), TextOf(data.data(), size));
    }
    RegCloseKey(key);
    entries->push_back(std::move(entry));
  }
  RegCloseKey(root);
}

// The entries of a Wine prefix's registry files.
void ReadWinePrefix(const std::string& prefix, std::vector<UninstallEntry>* entries) {
  for (const WineRegFile& file : kWineRegFiles) {
    FileBlob* blob = ReadFileUtf8Path((prefix + file.name).c_str());
    if (blob == nullptr) continue;
    const std::string_view text(blob->data, static_cast<size_t>(blob->size));
    for (WineRegKey& key : ReadWineRegKeys(text, file.parents)) {
      UninstallEntry entry;
      entry.prefix = prefix;
      for (auto& [name, value] : key.values) entry.values.emplace_back(Cut(std::move(name)), Cut(std::move(value)));
      entries->push_back(std::move(entry));
    }
    FreeFileBlob(blob);
  }
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

using Reader = int (*)(const char*, size_t, std::vector<ImportedStock>*);

int ImportFile(QuoteEngine* engine, const char* path, Reader read) {
  if (path == nullptr) return -1;
  FileBlob* blob = ReadFileUtf8Path(path);
  if (blob == nullptr) return -1;
  std::vector<ImportedStock> stocks;
  const int result = blob->size > 0 ? read(blob->data, static_cast<size_t>(blob->size), &stocks) : -1;
  FreeFileBlob(blob);
  for (const ImportedStock& stock : stocks) AddOwnStock(engine, stock.code.c_str(), stock.market);
  return result;
}

// "(name)" and the terminal's display name after it: a list's row text.
WString Bracketed(const WString& name, const WString& display) {
  WString text(u"(");
  text.append(name).append(u")").append(display);
  return text;
}

}  // namespace

const WCHAR kUninstallKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const WCHAR kOwnImportHelpText[] =
    u"本系统支持导入本地已安装过的其他版本的自选股文件，方便用户，无需重新设定。支持导入的版本包括钱龙，大智慧，同花顺，"
    u"Kestrin及各券商版本。本导入会对导入的股票做去重处理。";

WString UninstallEntry::Value(const WCHAR* name) const {
  for (const auto& [valueName, text] : values)
    if (valueName == name) return text;
  return {};
}

std::string UninstallEntry::LocalPath(const WString& windowsPath) const {
  if (!prefix.empty()) return WinePrefixPath(prefix, windowsPath);
  std::string text = WideToUtf8(windowsPath);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<UninstallPlace> UninstallPlaces() {
  std::vector<UninstallPlace> places{UninstallPlace{}};
  std::vector<std::string> prefixes;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0)
    prefixes.push_back(WithSlash(home) + ".wine/");
  if (const char* wine = std::getenv("WINEPREFIX"); wine != nullptr && wine[0] != 0) {
    const std::string prefix = WithSlash(wine);
    if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.push_back(prefix);
  }
  for (const std::string& prefix : prefixes) {
    bool exists = false;
    for (const WineRegFile& file : kWineRegFiles) exists = exists || IsFile(prefix + file.name);
    places.push_back(UninstallPlace{prefix, exists});
  }
  return places;
}

void FindUninstallEntries(const WString& search, const std::function<void(const UninstallEntry& entry)>& found) {
  std::vector<UninstallEntry> entries;
  for (const UninstallPlace& place : UninstallPlaces()) {
    if (place.prefix.empty())
      ReadProgramRegistry(&entries);
    else if (place.exists)
      ReadWinePrefix(place.prefix, &entries);
  }
  for (const UninstallEntry& entry : entries) {
    for (const auto& value : entry.values)
      if (value.second.find(search) != WString::npos) found(entry);
  }
}

int ImportNadrelFile(QuoteEngine* engine, const char* path) { return ImportFile(engine, path, &ReadNadrelList); }
int ImportDzhFile(QuoteEngine* engine, const char* path) { return ImportFile(engine, path, &ReadDzhList); }
int ImportThsFile(QuoteEngine* engine, const char* path) { return ImportFile(engine, path, &ReadThsList); }

COwnImportDlg::COwnImportDlg(CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kImportTemplate);
}

void COwnImportDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kList, list_);
}

BOOL COwnImportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The header may be dragged on the platform; this list has no use for it.
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  list_.InsertColumn(0, u"", LVCFMT_LEFT, 320);
  list_.InsertColumn(1, u"", LVCFMT_LEFT, 0);
  list_.InsertColumn(2, u"", LVCFMT_LEFT, 0);
  return TRUE;
}

BOOL COwnImportDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kFind: FindTerminals(); return TRUE;
      case kStopFind: return TRUE;
      case kHelp: ShowHelp(); return TRUE;
      case kImport: ImportChecked(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void COwnImportDlg::AddRow(const WString& name, const WString& path, const WCHAR* kind) {
  const int row = list_.InsertItem(list_.GetItemCount(), name.c_str());
  list_.SetItemText(row, 1, path.c_str());
  list_.SetItemText(row, 2, kind);
}

void COwnImportDlg::FindTerminals() {
  list_.DeleteAllItems();
  FindUninstallEntries(kNadrelSearch, [this](const UninstallEntry& entry) { AddNadrelRow(entry); });
  FindUninstallEntries(kDzhSearch, [this](const UninstallEntry& entry) { AddDzhRows(entry); });
  FindUninstallEntries(kThsSearch, [this](const UninstallEntry& entry) { AddThsRows(entry); });
  if (list_.GetItemCount() == 0) TellNothingFound();
}

void COwnImportDlg::TellNothingFound() {
  WString text = u"没有可导入的自选股\r\n\r\n已查找其他行情终端的安装登记（卸载项）：\r\n本程序的注册表";
  for (const UninstallPlace& place : UninstallPlaces()) {
    if (place.prefix.empty()) continue;
    text += u"\r\nWine 前缀 " + Utf8ToWide(place.prefix) + (place.exists ? u"" : u"（不存在）");
  }
  text += u"\r\n均未找到可导入的自选股文件。";
  MessageBox(text.c_str(), AfxGetAppName().c_str(), MB_OK);
}

void COwnImportDlg::AddNadrelRow(const UninstallEntry& entry) {
  const WString uninstall = entry.Value(u"UninstallString");
  const size_t at = uninstall.find(kNadrelExe);
  if (at == WString::npos) return;
  const WString folder = uninstall.substr(at + std::char_traits<WCHAR>::length(kNadrelExe));
  const WString path = folder + u"T0002\\blocknew\\ZXG.blk";
  const std::string native = entry.LocalPath(path);
  if (native.empty() || !IsFile(native)) return;
  AddRow(entry.Value(u"DisplayName"), Utf8ToWide(native), u"NADREL");
}

void COwnImportDlg::AddDzhRows(const UninstallEntry& entry) {
  const std::string folder = entry.LocalPath(entry.Value(u"InstallLocation") + u"userdata\\block\\");
  if (folder.empty()) return;
  const WString display = entry.Value(u"DisplayName");
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(std::filesystem::path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("自选股", 0) == 0 && EndsWithNoCase(name, ".blk") && it->is_regular_file(error)) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    AddRow(Bracketed(Utf8ToWide(file.stem().string()), display), Utf8ToWide(file.string()), u"DZH");
  }
}

void COwnImportDlg::AddThsRows(const UninstallEntry& entry) {
  const std::string folder = entry.LocalPath(entry.Value(u"InstallLocation"));
  if (folder.empty()) return;
  const WString display = entry.Value(u"DisplayName");
  std::error_code error;
  std::vector<std::filesystem::path> folders;
  for (std::filesystem::directory_iterator it(std::filesystem::path(folder), error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_directory(error)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& sub : folders) {
    std::string file = (sub / "StockBlock.ini").string();
    if (!entry.prefix.empty())  // the file's name in any case, as Wine finds it
      file = entry.LocalPath(entry.Value(u"InstallLocation") + u"\\" + Utf8ToWide(sub.filename().string()) +
                             u"\\StockBlock.ini");
    if (!IsFile(file)) continue;
    AddRow(Bracketed(Utf8ToWide(sub.filename().string()), display), Utf8ToWide(file), u"THS");
  }
}

void COwnImportDlg::ImportChecked() {
  const int count = list_.GetItemCount();
  if (count == 0) {
    MessageBox(u"没有可导入的自选股", AfxGetAppName().c_str(), MB_OK);
    EndDialog(IDOK);
    return;
  }
  std::vector<int> checked;
  for (int row = 0; row < count; ++row)
    if (list_.GetCheck(row)) checked.push_back(row);
  if (checked.empty()) {
    MessageBox(u"请选择要导入的自选股！", AfxGetAppName().c_str(), MB_OK);
    return;
  }
  for (int row : checked) {
    const std::string path = WideToUtf8(list_.GetItemText(row, 1));
    const WString kind = list_.GetItemText(row, 2);
    if (kind == u"NADREL") ImportNadrelFile(engine_, path.c_str());
    else if (kind == u"DZH") ImportDzhFile(engine_, path.c_str());
    else if (kind == u"THS") ImportThsFile(engine_, path.c_str());
  }
  MessageBox(u"导入成功", AfxGetAppName().c_str(), MB_OK);
  if (CWnd* main = AfxGetMainWnd()) {
    main->PostMessage(WM_SAVE_OWN_STOCKS, 3, 0);
    main->PostMessage(WM_RELOAD_QUOTE_TABLE, 0, 0);
  }
  EndDialog(IDOK);
}

void COwnImportDlg::ShowHelp() { MessageBox(kOwnImportHelpText, u"帮助", MB_OK); }
