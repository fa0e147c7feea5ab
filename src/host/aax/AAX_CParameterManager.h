/*
 * Declares the registry that owns the host-visible parameters. It keeps them by registration order
 * for index lookups and by identifier for id lookups. AddParameter fills both containers together,
 * and removal or destruction empties both, deleting each parameter.
 */
#pragma once

#include "host/aax/AAX_IParameter.h"

#include <map>
#include <string>
#include <vector>

// Owns the host-visible parameters, by registration order and by identifier.
class AAX_CParameterManager
{
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager (const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator= (const AAX_CParameterManager&) = delete;
    ~AAX_CParameterManager() { RemoveAllParameters(); }

    // Only parameters added after this call receive the delegate.
    void Initialize (AAX_IAutomationDelegate* delegate) { automationDelegate = delegate; }
    int32_t NumParameters() const { return (int32_t) parameters.size(); }
    void AddParameter (AAX_IParameter* parameter);
    AAX_IParameter* GetParameterByID (const char* id);
    const AAX_IParameter* GetParameterByID (const char* id) const;
    int32_t GetParameterIndex (const char* id) const;
    AAX_IParameter* GetParameter (int32_t index);
    const AAX_IParameter* GetParameter (int32_t index) const;
    void RemoveAllParameters();

private:
    AAX_IAutomationDelegate* automationDelegate = nullptr;
    std::vector<AAX_IParameter*> parameters;
    std::map<std::string, AAX_IParameter*> byID;
};
