// The planetary-industry form routes under /pi/: each reads its urlencoded form,
// runs its body on the blocking pool and sends the browser back to /pi with the
// note. build_router() calls add_pi_routes.
#pragma once
#include "app/planetary/pi_forms.hpp"
#include "app/server/router.hpp"

namespace vantrel::app {

// The hooks are the bodies' outside reach; tests hand in their own.
void add_pi_routes(Router& router, const PiFormHooks& hooks = pi_form_hooks());

}  // namespace vantrel::app
