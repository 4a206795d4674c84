#pragma once

// A method pointer as the listener lists keep it: the code to call and the object it runs on.
struct TMethod
{
    void *Code = nullptr;
    void *Data = nullptr;

    bool operator==(const TMethod &other) const { return Code == other.Code && Data == other.Data; }
};
