// COwnImportDlg ("导入自选股"): finds the own-stock lists of other stock
// terminals installed on the machine (by their entries under the Uninstall
// keys of the program's registry and of the Wine prefixes, in which such
// terminals run on this system) and adds the stocks of the checked rows to
// the watch list. The main frame sets the engine and runs it modally; after an import
// the main window is asked to upload the list and reload the quote table.
// UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/kernel_registry.h"
#include "platform/mfc/afx_controls.h"

struct QuoteEngine;

namespace own_import_ids {
constexpr int kTemplate = 149;
constexpr int kList = 1034;
constexpr int kFind = 1035;
constexpr int kStopFind = 1036;
constexpr int kHelp = 1037;
constexpr int kImport = 1033;
}  // namespace own_import_ids

// The registry key the terminals are found under (below HKEY_LOCAL_MACHINE).
extern const WCHAR kUninstallKey[];
extern const WCHAR kOwnImportHelpText[];

// One entry below an Uninstall key: its values as text (names and data read
// up to 512 bytes; longer data is cut) and the Wine prefix it belongs to.
struct UninstallEntry {
  std::vector<std::pair<WString, WString>> values;
  std::string prefix;  // the Wine prefix (ending in '/'); empty for the program's own registry
  // The value's text, empty when the entry has none.
  WString Value(const WCHAR* name) const;
  // A Windows path of the entry as a path of this system: below the prefix
  // (WinePrefixPath), or with '/' for '\\' in the program's own registry.
  std::string LocalPath(const WString& windowsPath) const;
};

// Where the terminals are looked for: the Uninstall key of the program's own
// registry, then those of the Wine prefixes (the default ~/.wine and
// $WINEPREFIX): system.reg (also its 32-bit view below Wow6432Node) and
// user.reg.
struct UninstallPlace {
  std::string prefix;  // empty: the program's own registry
  bool exists = true;  // a prefix: whether it has a registry file
};
std::vector<UninstallPlace> UninstallPlaces();

// Calls found(entry) once for every value of every Uninstall entry of every
// place whose text contains search.
void FindUninstallEntries(const WString& search, const std::function<void(const UninstallEntry& entry)>& found);

// The parsers: the file at a UTF-8 path, every stock through AddOwnStock.
// 0, or -1 when the file is missing, empty or lacks its marker.
int ImportNadrelFile(QuoteEngine* engine, const char* path);
int ImportDzhFile(QuoteEngine* engine, const char* path);
int ImportThsFile(QuoteEngine* engine, const char* path);

class COwnImportDlg : public CDialog {
 public:
  explicit COwnImportDlg(CWnd* parent = nullptr);

  void SetQuoteEngine(QuoteEngine* engine) { engine_ = engine; }
  // 开始查找: empties the list and walks the registries once per kind; with
  // nothing found a box says so and where it looked.
  void FindTerminals();
  // 开始导入.
  void ImportChecked();
  // 帮助.
  void ShowHelp();

  CListCtrl& List() { return list_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void AddRow(const WString& name, const WString& path, const WCHAR* kind);
  void AddNadrelRow(const UninstallEntry& entry);
  void AddDzhRows(const UninstallEntry& entry);
  void AddThsRows(const UninstallEntry& entry);
  void TellNothingFound();

  QuoteEngine* engine_ = nullptr;
  CListCtrl list_;
};
