// COwnImportDlg ("导入自选股"): finds the own-stock lists of other stock
// terminals installed on the machine (by their entries under the Uninstall
// key of the registry) and adds the stocks of the checked rows to the watch
// list. The main frame sets the engine and runs it modally; after an import
// the main window is asked to upload the list and reload the quote table.
// UI thread only.
#pragma once

#include <functional>
#include <string>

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

// Calls found(entry key) once for every value of every Uninstall entry whose
// text contains search (names and data read up to 512 bytes; longer data is
// cut).
void FindUninstallEntries(const WString& search, const std::function<void(HKEY entry)>& found);

// The parsers: the file at a UTF-8 path, every stock through AddOwnStock.
// 0, or -1 when the file is missing, empty or lacks its marker.
int ImportNadrelFile(QuoteEngine* engine, const char* path);
int ImportDzhFile(QuoteEngine* engine, const char* path);
int ImportThsFile(QuoteEngine* engine, const char* path);

class COwnImportDlg : public CDialog {
 public:
  explicit COwnImportDlg(CWnd* parent = nullptr);

  void SetQuoteEngine(QuoteEngine* engine) { engine_ = engine; }
  // 开始查找: empties the list and walks the registry once per kind.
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
  void AddNadrelRow(HKEY entry);
  void AddDzhRows(HKEY entry);
  void AddThsRows(HKEY entry);

  QuoteEngine* engine_ = nullptr;
  CListCtrl list_;
};
