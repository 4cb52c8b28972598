// The failures of the container layer. Every one is an ELegacyError whose
// text is the message as it stands; the two subclasses let callers tell a
// damaged container and a wrong password from other failures (a missing
// file, an operating-system error).
#pragma once

#include "legacy/storage/legacy_errors.h"

namespace ruv::legacy {

// The container's bytes are not what the engine writes: a wrong signature
// or checksum, a header that cannot be read or that claims more than the
// file holds, a part chain that loops or leaves its folder.
class EContainerDamaged : public ELegacyError {
public:
    using ELegacyError::ELegacyError;
};

// The password does not open an encrypted container.
class EContainerPassword : public ELegacyError {
public:
    using ELegacyError::ELegacyError;
};

}  // namespace ruv::legacy
