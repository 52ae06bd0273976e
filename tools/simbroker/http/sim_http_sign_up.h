// The brokerage's sign-up page over HTTPS: the terminal's login window opens
// "https://<host>:8088/gyam/goAddCustomerBytel.html" (the scheme, port and
// path are fixed there). Served on 127.0.0.1 with a self-signed certificate
// for 127.0.0.1 and localhost made at start; any other path answers 404.
// The certificate's SHA-256 is what a page program is told to trust (the
// demo writes it to kSimSignUpDigestFile in simbroker's working folder).
#pragma once

#include <memory>
#include <string>

namespace simhttp {

inline constexpr int kSimSignUpPort = 8088;
inline constexpr char kSimSignUpPath[] = "/gyam/goAddCustomerBytel.html";
inline constexpr char kSimSignUpDigestFile[] = "sign-up-certificate.sha256";

class SimSignUpSite {
 public:
  explicit SimSignUpSite(int port);  // 0: a free port
  ~SimSignUpSite();
  SimSignUpSite(const SimSignUpSite&) = delete;
  SimSignUpSite& operator=(const SimSignUpSite&) = delete;

  // Makes the certificate, binds and starts serving: 1, or 0 (nothing left
  // running). Stop is safe to repeat.
  int Start();
  void Stop();
  int Port() const;
  // "https://127.0.0.1:<port>" + kSimSignUpPath
  std::string Address() const;
  // The SHA-256 of the certificate served (of its DER form), 64 lower-case
  // hexadecimal digits; empty before the start.
  std::string CertificateSha256() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page itself (UTF-8 HTML).
std::string BuildSignUpPage();

}  // namespace simhttp
