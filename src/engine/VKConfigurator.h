#pragma once

// The instrument-specific hooks the sample engine calls.
class VKConfigurator
{
public:
    virtual ~VKConfigurator() = default;
};
