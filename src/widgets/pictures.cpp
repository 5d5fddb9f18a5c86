#include "widgets/pictures.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace corvala::shell {

void initPictures() {
    initPictureResources();
}

} // namespace corvala::shell
