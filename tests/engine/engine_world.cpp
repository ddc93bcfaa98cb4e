// Registration of the platform tests' probe, once for all test files.
#include "engine_world.h"

namespace enginetest {
REGISTER_COMPONENT(EngineProbe) {
    t.field("label", &EngineProbe::label);
    t.op("Ping", &EngineProbe::Ping);
    t.op("Mark", &EngineProbe::Mark);
}
}  // namespace enginetest
