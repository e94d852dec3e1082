#include "core/guide.h"

namespace harnvik {

Guide::~Guide() = default;

} // namespace harnvik

// moc's code for the class above, compiled here rather than in a file of its own.
#include "moc_guide.cpp"
