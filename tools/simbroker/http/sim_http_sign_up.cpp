#include "tools/simbroker/http/sim_http_sign_up.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <thread>

namespace simhttp {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};

// A P-256 key and a certificate for 127.0.0.1 and localhost signed with it,
// valid from a day ago for a year; false when OpenSSL refuses a step.
bool MakeCertificate(std::unique_ptr<EVP_PKEY, KeyFree>* key, std::unique_ptr<X509, CertFree>* cert) {
  key->reset(EVP_EC_gen("P-256"));
  cert->reset(X509_new());
  if (!*key || !*cert) return false;
  X509* c = cert->get();
  X509_NAME* name = X509_get_subject_name(c);
  bool ok = X509_set_version(c, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(c), 1) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(c), -86400) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(c), 365L * 86400) != nullptr && X509_set_pubkey(c, key->get()) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1 &&
            X509_set_issuer_name(c, name) == 1;
  if (!ok) return false;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, c, c, nullptr, nullptr, 0);
  X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (names == nullptr) return false;
  ok = X509_add_ext(c, names, -1) == 1;
  X509_EXTENSION_free(names);
  return ok && X509_sign(c, key->get(), EVP_sha256()) > 0;
}

std::string Sha256Text(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert, EVP_sha256(), digest, &length) != 1) return "";
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

}  // namespace

std::string BuildSignUpPage() {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>开户注册</title></head>\n"
         "<body style=\"font-family:sans-serif;font-size:14px\">\n"
         "<h3>Orvenna证券 手机号注册</h3>\n"
         "<script>function ShowDone(){document.getElementById('done').style.display='block';return false;}</script>\n"
         "<form onsubmit=\"return ShowDone();\">\n"
         "<p>手机号码：<input name=\"tel\" maxlength=\"11\"></p>\n"
         "<p>短信验证码：<input name=\"code\" maxlength=\"6\"></p>\n"
         "<p>登录密码：<input name=\"pwd\" type=\"password\" maxlength=\"16\"></p>\n"
         "<p><input type=\"submit\" value=\"注册\"></p>\n"
         "</form>\n"
         "<p id=\"done\" style=\"display:none\">演示环境不开立账户，请使用演示账号 demo/demo123 登录。</p>\n"
         "</body></html>\n";
}

struct SimSignUpSite::Impl {
  int wantedPort = 0;
  int port = 0;
  std::string sha256;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
};

SimSignUpSite::SimSignUpSite(int port) : impl_(std::make_unique<Impl>()) { impl_->wantedPort = port; }

SimSignUpSite::~SimSignUpSite() { Stop(); }

int SimSignUpSite::Start() {
  Impl& d = *impl_;
  if (d.server) return 1;
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::unique_ptr<X509, CertFree> cert;
  if (!MakeCertificate(&key, &cert)) return 0;
  const std::string sha256 = Sha256Text(cert.get());
  if (sha256.empty()) return 0;
  // The server's context keeps its own references to both.
  auto server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!server->is_valid()) return 0;
  server->Get(kSimSignUpPath, [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Connection", "close");
    response.set_content(BuildSignUpPage(), "text/html; charset=utf-8");
  });
  int port = d.wantedPort;
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) return 0;
  d.port = port;
  d.sha256 = sha256;
  d.server = std::move(server);
  httplib::SSLServer* serving = d.server.get();
  d.thread = std::thread([serving] { serving->listen_after_bind(); });
  // The library's stop() does nothing until its accept loop has begun.
  for (int waited = 0; !serving->is_running() && waited < 5000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

void SimSignUpSite::Stop() {
  Impl& d = *impl_;
  if (!d.server) return;
  d.server->stop();
  if (d.thread.joinable()) d.thread.join();
  d.server.reset();
  d.port = 0;
  d.sha256.clear();
}

int SimSignUpSite::Port() const { return impl_->port; }

std::string SimSignUpSite::CertificateSha256() const { return impl_->sha256; }

std::string SimSignUpSite::Address() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + kSimSignUpPath;
}

}  // namespace simhttp
