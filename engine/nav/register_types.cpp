/*
 * Ties each of the three component types to a string key equal to its class name, in the caller's
 * registry.
 */
#include "engine/nav/register_types.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine::nav {

void register_types(TypeRegistry& registry) {
  registry.add<NavMeshSurface>("NavMeshSurface");
  registry.add<NavMeshAgent>("NavMeshAgent");
  registry.add<NavMeshObstacle>("NavMeshObstacle");
}

}  // namespace engine::nav
