// Helpers shared by the packet tests: ErrorOf, the message of a refused packet, is the
// one every test folder uses.
#pragma once

#include "support/error_of.h"
