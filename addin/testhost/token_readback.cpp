#include "addin/testhost/token_readback.h"

#include <dlfcn.h>

#include "platform/kernel/kernel_utf.h"
#include "tokenstore/data_saver.h"

std::string ReadTokenBack(long long customerCode) {
  IDataSaver* saver = nullptr;
  if (FAILED(CoCreateInstanceByProgID(kDataSaverProgId, IID_IDataSaver, reinterpret_cast<void**>(&saver)))) {
    return "the token store is not registered";
  }
  LONG type = 0;
  BSTR token = nullptr;
  HRESULT hr = saver->GetToken(customerCode, &type, &token);
  std::string text = "GetToken failed";
  if (SUCCEEDED(hr)) {
    text = "code " + std::to_string(customerCode) + " type " + std::to_string(type) + " token " +
           WideToUtf8(token != nullptr ? std::u16string_view(token) : std::u16string_view());
  }
  SysFreeString(token);
  saver->Release();
  return text;
}

std::string RegisterTokenStore(const std::string& path, bool unregister) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto run = reinterpret_cast<DllRegisterServerFn>(dlsym(library, entry));
  std::string outcome;
  if (run == nullptr) outcome = path + " has no " + entry;
  else if (FAILED(run())) outcome = std::string(entry) + " of " + path + " failed";
  dlclose(library);
  return outcome;
}
