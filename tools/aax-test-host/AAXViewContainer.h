#pragma once

#include "AAXTestHost.h"

#include <string>

typedef struct _XDisplay Display;

namespace aaxhost
{
// The host's editor window: an X11 top-level window the plug-in's editor is put into.
class ViewContainer : public AAX_IACFViewContainer_V2, public Object
{
public:
    ViewContainer (Display* display, int width, int height);
    ~ViewContainer() override;
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override;

    int32_t GetType() override;
    void* GetPtr() override;
    AAX_Result GetModifiers (uint32_t* modifiers) override;
    AAX_Result SetViewSize (AAX_Point& size) override;
    AAX_Result HandleParameterMouseDown (const char*, uint32_t) override { return 0; }
    AAX_Result HandleParameterMouseDrag (const char*, uint32_t) override { return 0; }
    AAX_Result HandleParameterMouseUp (const char*, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseDown (const char* const*, uint32_t, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseDrag (const char* const*, uint32_t, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseUp (const char* const*, uint32_t, uint32_t) override { return 0; }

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
