#pragma once

#include "AAXTestHost.h"

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace aaxhost
{
// The host's editor window: an X11 top-level window the plug-in's editor is put into.
class ViewContainer : public ViewBase
{
public:
    ViewContainer (Display* display, int width, int height);
    ~ViewContainer() override;

    int32_t GetType() override;
    void* GetPtr() override;
    AAX_Result SetViewSize (AAX_Point& size) override;

    // What the window shows, as the bytes of an RGB PNG file; false when it cannot be read.
    bool screenshot (std::vector<unsigned char>& png) const;
    // How many direct children the window has (the editor's, when attached).
    int childCount() const;

    int width, height;

private:
    Display* display;
    unsigned long window = 0;
};
} // namespace aaxhost
