// The tests' HTTP server is the development server's own (tools/devserver/lib).
#pragma once
#include "devserver/lib/test_http_server.h"
