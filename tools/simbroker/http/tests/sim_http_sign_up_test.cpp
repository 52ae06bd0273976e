// The sign-up page's certificate and the file that names it: what is
// written is the SHA-256 of the certificate a client is served, again at a
// restart (a new certificate, a new digest).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/simbroker/http/sim_http_services.h"
#include "tools/simbroker/http/sim_http_sign_up.h"

namespace sim_http_sign_up_test {

using namespace simhttp;

namespace {

// The SHA-256 (hexadecimal) of the certificate a TLS client is served on
// 127.0.0.1:port; empty when the handshake fails.
std::string ServedCertificateSha256(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string text;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (fd >= 0 && context && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
      if (X509* cert = SSL_get1_peer_certificate(ssl)) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (X509_digest(cert, EVP_sha256(), digest, &length) == 1)
          for (unsigned int i = 0; i < length; ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", digest[i]);
            text += pair;
          }
        X509_free(cert);
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }
  SSL_CTX_free(context);
  if (fd >= 0) ::close(fd);
  return text;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(SimHttpSignUp, WritesTheDigestOfTheCertificateItServes) {
  std::string folder = (std::filesystem::temp_directory_path() / "simsignup-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  SimHttpOptions options;
  options.port = 0;
  options.historyPort = 0;
  options.signUpPort = 0;
  options.signUpDigestFile = folder + "/" + kSimSignUpDigestFile;
  std::string first;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the first start" : "a restart");
    SimHttpServer server(options);
    ASSERT_EQ(server.Start(), 1);
    const std::string address = server.SignUpAddress();
    const int port = std::atoi(address.c_str() + address.rfind(':') + 1);
    const std::string served = ServedCertificateSha256(port);
    ASSERT_EQ(served.size(), 64u);
    EXPECT_EQ(FileText(options.signUpDigestFile), served + "\n");
    EXPECT_EQ(server.SignUpCertificateSha256(), served);
    if (start == 0) first = served;
    else EXPECT_NE(served, first) << "each start makes its own certificate";
    server.Stop();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace sim_http_sign_up_test
