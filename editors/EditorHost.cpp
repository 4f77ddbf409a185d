/*
 * Keeps the address of the live host from its construction to its destruction for Get().
 */
#include "editors/EditorHost.h"

#include <cassert>

namespace {

EditorHost* registeredHost = nullptr;

} // namespace

EditorHost& EditorHost::Get() {
    assert(registeredHost != nullptr);
    return *registeredHost;
}

EditorHost::EditorHost() {
    registeredHost = this;
}

EditorHost::~EditorHost() {
    registeredHost = nullptr;
}
