// The data module's notes members that need no notes code (see dm.h).
#include "app/datamodule/dm.h"

#include "foundation/controls/pngimagelist/png_image_list.h"

TVelmPngImageList* Tdm::ImageListSmilies()
{
    if (!FImageListSmilies)
        FImageListSmilies = std::make_unique<TVelmPngImageList>();
    return FImageListSmilies.get();
}
