#include "SkinResources.h"

#include <QtCore/qglobal.h>

#include <mutex>

void InitSkinResources() {
    static std::once_flag once;
    // Naming the resource's initialiser also keeps the linker from dropping it out of the
    // static library.
    std::call_once(once, [] { Q_INIT_RESOURCE(skin); });
}
