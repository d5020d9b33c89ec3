#include "orma/platform/Privileges.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace orma {

bool IsSuperUser() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    // Only the Unix web engine refuses to start under the super-user identity.
    return false;
#endif
}

} // namespace orma
