// Internal to the platform layer: one image of an image list as a toolkit picture, for the views that show
// image-list images in their own cells and headers. The system's code never includes this header.
#pragma once

#include <QImage>

class CImageList;

// The pixels of one image of an image list, drawn through a context onto a transparent picture; a null picture
// when there is no list or no such image.
QImage ImageOfList(CImageList* images, int index);
