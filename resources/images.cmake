# Included by the platform library's CMakeLists (the generated source must belong to a target of that folder).
# The program's images (PNG, drawn by tools/make-images.py), embedded with Qt's resource system and loaded by
# their resource id (":/images/<id>.png"). They belong to the platform library, which loads them.
set(KORLA_IMAGES
  images/267.png
  images/268.png
  images/269.png
  images/270.png
  images/271.png
  images/272.png
  images/273.png
  images/274.png
  images/275.png
  images/276.png
  images/277.png
  images/278.png
  images/279.png
  images/280.png
  images/281.png
  images/282.png
  images/283.png
  images/284.png
  images/285.png
  images/286.png
  images/369.png
  images/370.png
  images/371.png
  images/376.png
  images/377.png
  images/378.png
  images/379.png
  images/382.png
  images/391.png
  images/394.png
  images/348.png
  images/349.png
  images/396.png
)
# The resource file is compiled into a source of the platform library itself, so that no Qt target reaches the
# libraries that link the platform (Qt stays private to it).
set(_entries "")
foreach(_image IN LISTS KORLA_IMAGES)
  string(APPEND _entries "    <file alias=\"${_image}\">${PROJECT_SOURCE_DIR}/resources/${_image}</file>\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/resources/korla_images.qrc
     CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${_entries}  </qresource>\n</RCC>\n")
qt_add_resources(_korla_images_source ${CMAKE_BINARY_DIR}/resources/korla_images.qrc)
target_sources(platform PRIVATE ${_korla_images_source})
