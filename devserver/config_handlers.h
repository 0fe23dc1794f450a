// The configuration commands of the devserver, one registration per record
// family. Meanings of server-defined fields: devserver/config_store.h and
// docs/config_objects.md.
#pragma once

#include "devserver/handler_table.h"
#include "devserver/store.h"

namespace vorn::dev {

// CreatePoint .. GetPointIdentities, the string and image point commands.
void RegisterPointDefinitionHandlers(HandlerTable& table, Store& store);
// Services of three kinds, LoadAllServices, LoadHistoryInfo.
void RegisterServiceHandlers(HandlerTable& table, Store& store);
// Users, identities, permissions, GetCurrentLoginIdentity.
void RegisterUserHandlers(HandlerTable& table, Store& store);
// Types, instances, instance descriptions, extend data.
void RegisterInstanceHandlers(HandlerTable& table, Store& store);

}  // namespace vorn::dev
