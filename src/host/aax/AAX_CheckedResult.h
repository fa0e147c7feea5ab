#pragma once

#include <set>

// A result that throws AAX::Exception::ResultError when it is given a code it does not accept.
class AAX_CheckedResult
{
public:
    AAX_CheckedResult (int result = 0);
    AAX_CheckedResult& operator= (int result);

    void Check();
    void ResetAcceptedResults();
    void AddAcceptedResult (int result) { accepted.insert (result); }
    int GetCurrentResult() const { return current; }
    int LastError() const { return lastError; }

private:
    int current = 0;
    int lastError = 0;
    std::set<int> accepted;
};
