// CDataRepairDlg ("数据修正"): rebuilds the stock-code dictionary from the
// market-data server. Steps on a 400 ms one-shot timer: the local version is
// reset to "0", the delete of the downloaded rows is prepared, the whole
// dictionary is asked for over HTTP, and the reply replaces the downloaded
// rows in one transaction and saves the server's version. A failed or bad
// reply leaves every row. The dialog always ends with IDCANCEL; Enter does
// nothing, Escape abandons a running request.
//
// UI thread only. The reply is decoded and applied on the request's worker
// thread, which only posts the outcome (and progress) to the dialog.
#pragma once

#include <atomic>
#include <string>

#include "platform/mfc/afx_controls.h"

struct HttpRequest;
struct QuoteEngine;
struct sqlite3;

namespace data_repair_ids {
constexpr int kTemplate = 151;
constexpr int kStatus = 1048;
constexpr int kProgress = 1047;
constexpr UINT_PTR kStepTimer = 1;
}  // namespace data_repair_ids

// Posted by the reply handler: (kind, value).
constexpr UINT WM_REPAIR_REPLY = WM_APP + 0x143;
enum RepairReplyKind { kRepairProgress, kRepairDone, kRepairBad, kRepairFailed, kRepairTimedOut };

// The request body: the frame prefix, the 8-byte request header (type 1)
// and the version text with its 16-bit length, as the engine frames it.
std::string BuildDictionaryRequest(QuoteEngine* engine, const std::string& version);

class CDataRepairDlg : public CDialog {
 public:
  explicit CDataRepairDlg(CWnd* parent = nullptr);
  ~CDataRepairDlg() override;

  void SetDatabase(sqlite3* db) { db_ = db; }
  void SetQuoteEngine(QuoteEngine* engine) { engine_ = engine; }

  void RequestDictionary();
  static void OnDictionaryReply(HttpRequest* request, void* user, const char* body, int length, int status);
  // Decodes and applies a reply body (any thread); a RepairReplyKind.
  static int ApplyDictionary(const char* body, int length);

  int Step() const { return step_; }
  const WString& StatusText() const { return status_; }
  int Progress() const { return progress_.GetPos(); }
  int RepairRequest() const { return requestId_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowState(const WCHAR* status, int step, int progress);
  void Fail(const WCHAR* text);
  void AbandonRequest();

  sqlite3* db_ = nullptr;
  QuoteEngine* engine_ = nullptr;
  int step_ = 0;
  CProgressCtrl progress_;
  WString status_;
  std::atomic<int> requestId_{0};
  std::atomic<HWND> replyTarget_{nullptr};
};
