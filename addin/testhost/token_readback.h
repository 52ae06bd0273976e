// The token store seen from the host program: reading a customer's token
// back through IDataSaver, and registering the store's library (kept apart
// from the window layer's headers, which define the COM result codes too).
#pragma once

#include <string>

// "code <code> type <type> token <token>", or an explanation when the store
// is not registered or cannot be made.
std::string ReadTokenBack(long long customerCode);

// Loads the token store's library at path and runs its self-registration
// (DllRegisterServer; DllUnregisterServer with unregister), which writes
// the store's ProgID and class, with the library's full path, into the
// registry file. An empty text on success, else what went wrong.
std::string RegisterTokenStore(const std::string& path, bool unregister);
