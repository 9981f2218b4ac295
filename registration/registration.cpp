#include "registration/registration.h"
int32_t registerModule() { return 0; }
int32_t unregisterModule() { return 0; }
