// Where the system companion gets the four section calls: ntdll's in the
// shipped build (nt_section.cpp); a test build links another definition.
#pragma once

#include "physical_section.h"

namespace vexohwio {

// The calls, or false when they cannot be had.
bool SectionCallsOfThisSystem(SectionCalls *out);

}  // namespace vexohwio
