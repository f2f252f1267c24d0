/*
 * Draws one image of a list into a transparent picture of the list's size; the DC closes before
 * the picture is copied out, and a null list or bad index gives a null QImage.
 */
#include "platform/detail/ImageListPicture.h"

#include "platform/DC.h"
#include "platform/ImageList.h"
#include "platform/detail/DCInternal.h"

#include <memory>

QImage ImageOfList(CImageList* images, int index)
{
    int cx = 0;
    int cy = 0;
    if (images == nullptr || index < 0 || index >= images->GetImageCount() || !images->GetIconSize(&cx, &cy))
        return {};
    auto picture = std::make_shared<QImage>(cx, cy, QImage::Format_ARGB32);
    picture->fill(Qt::transparent);
    WindowDrawTarget target;
    target.picture = picture;
    {
        std::unique_ptr<CDC> dc = OpenWindowDC(target);
        images->Draw(dc.get(), index, POINT{0, 0}, ILD_TRANSPARENT);
    }
    return *picture;
}
