// The registered section host (see section_host.h).
#include "foundation/forms/section/section_host.h"

namespace {
TSectionHost* registeredHost = nullptr;
}

void SetSectionHost(TSectionHost* Host) { registeredHost = Host; }
TSectionHost* SectionHost() { return registeredHost; }
