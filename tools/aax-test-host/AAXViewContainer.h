#pragma once

#include "AAXTestHost.h"

#include <string>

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

    // Writes what the window shows as an RGB PNG; false when it cannot be read or written.
    bool screenshot (const std::string& path) const;
    // How many direct children the window has (the editor's, when attached).
    int childCount() const;

    int width, height;

private:
    Display* display;
    unsigned long window = 0;
};
} // namespace aaxhost
