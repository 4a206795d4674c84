#pragma once
// A drawing surface for pictures: a device context, borrowed or the canvas's own.

#include "framework/TObject.h"
#include "graphics/GraphicsTypes.h"

class TCanvas : public TObject
{
public:
    TCanvas() = default;
    explicit TCanvas(HDC handle) : m_handle(handle) {}
    ~TCanvas() override;

    HDC Handle() const { return m_handle; }
    void SetHandle(HDC handle) { m_handle = handle; }
    bool HandleAllocated() const { return m_handle != nullptr; }

private:
    HDC m_handle = nullptr;
};
