/*
 * Registers the branch, headquarters and portal services into one registry, giving each the same
 * environment.
 */
#include "services/services.h"

#include "services/portal/portal_service.h"

namespace zoras {

void RegisterServices(TInvRegistry& registry, const TServiceEnv& env) {
  RegisterBranchService(registry, env);
  RegisterHqService(registry, env);
  RegisterPortalService(registry, env);
}

}  // namespace zoras
