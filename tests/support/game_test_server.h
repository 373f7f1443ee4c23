// The tests' game server is the development server's own (tools/devserver/lib).
#pragma once
#include "devserver/lib/game_test_server.h"
