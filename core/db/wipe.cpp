#include "core/db/wipe.hpp"

#include <openssl/crypto.h>

namespace vantrel::core {

void wipe(std::string& text) {
    // Bytes past the size stay in the buffer after earlier, longer contents.
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace vantrel::core
