/*
 * Builds the grp script module over the screen's static drawing calls, the CPythonGraphic
 * singleton and the camera manager. Most functions read their arguments by position, forward them
 * and answer None. Calls that need a missing graphic or camera are skipped rather than failing.
 * Text bars are created with new, registered in the script handle table and freed only by
 * DestroyTextBar. Screenshots join GetScreenShotFolder, or a script prefix, with a timestamped
 * name from MakeScreenShotFileName and answer a (success, path) pair.
 */
#include <Python.h>

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/TextBar.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonGraphic.h"
#include "platform/os/Clock.h"
#include "platform/os/File.h"
#include "platform/os/UserFolders.h"

// Unreadable arguments answer None with the error cleared, except RenderGradationBar (the
// bad-argument TypeError) and Translate (a RuntimeError left pending).
namespace {

// The longest screenshot path accepted, counted in characters of the whole name including the
// prefix.
constexpr size_t kMaxScreenShotPath = 515;

// May be null; every caller here checks for null before use.
CPythonGraphic* Graphic() { return CPythonGraphic::InstancePtr(); }

// Reads `count` floats from index 0.
bool GetFloats(PyObject* args, float* values, int count) {
    // Stops at the first argument that cannot be read; the values before it are already written.
    for (int i = 0; i < count; ++i)
        if (!TupleGetFloat(args, i, values[i])) return false;
    return true;
}

// first is the tuple index of values[0], so GetInts(args, v, 2, 1) reads indexes 1 and 2 after a
// handle at index 0.
bool GetInts(PyObject* args, int* values, int count, int first = 0) {
    for (int i = 0; i < count; ++i)
        if (!TupleGetInt(args, first + i, values[i])) return false;
    return true;
}

PyObject* BuildVector(const D3DXVECTOR3& v) { return Py_BuildValue("(fff)", v.x, v.y, v.z); }

PyObject* grpInitScreenEffect(PyObject*, PyObject*) {
    CScreen::InitScreenEffect();
    return ReturnNone();
}

PyObject* grpCulling(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->GetCullingManager().Process();
    return ReturnNone();
}

PyObject* grpClearDepthBuffer(PyObject*, PyObject*) {
    CScreen::ClearDepthBuffer();
    return ReturnNone();
}

PyObject* grpIdentity(PyObject*, PyObject*) {
    CScreen::Identity();
    return ReturnNone();
}

PyObject* grpGenerateColor(PyObject*, PyObject* args) {
    float c[4];
    if (!GetFloats(args, c, 4)) return SilentBadArgument();
    // Answered as an unsigned long, so a colour with the top bit set stays positive in scripts.
    return PyLong_FromUnsignedLong(CGraphicBase::GetColor(c[0], c[1], c[2], c[3]));
}

PyObject* grpPopState(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->PopState();
    return ReturnNone();
}

PyObject* grpPushState(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->PushState();
    return ReturnNone();
}

PyObject* grpPushMatrix(PyObject*, PyObject*) {
    CScreen::PushMatrix();
    return ReturnNone();
}

PyObject* grpPopMatrix(PyObject*, PyObject*) {
    CScreen::PopMatrix();
    return ReturnNone();
}

PyObject* grpTranslate(PyObject*, PyObject* args) {
    float x, y, z;
    // Each axis has its own message, so a script can tell which argument was wrong.
    if (!TupleGetFloat(args, 0, x)) return RaiseRuntimeError("grp.Translate:Wrong X");
    if (!TupleGetFloat(args, 1, y)) return RaiseRuntimeError("grp.Translate:Wrong Y");
    if (!TupleGetFloat(args, 2, z)) return RaiseRuntimeError("grp.Translate:Wrong Z");
    CScreen::TranslateMatrix(x, y, z);
    return ReturnNone();
}

PyObject* grpRotate(PyObject*, PyObject* args) {
    float v[4];
    if (!GetFloats(args, v, 4)) return SilentBadArgument();
    CScreen::RotateMatrix(v[0], v[1], v[2], v[3]);
    return ReturnNone();
}

PyObject* grpSetColorRenderState(PyObject*, PyObject*) { return ReturnNone(); }

PyObject* grpSetAroundCamera(PyObject*, PyObject* args) {
    float v[4];
    if (!GetFloats(args, v, 4)) return SilentBadArgument();
    CScreen::SetAroundCamera(v[0], v[1], v[2], v[3]);
    return ReturnNone();
}

PyObject* grpSetPositionCamera(PyObject*, PyObject* args) {
    float v[6];
    if (!GetFloats(args, v, 6)) return SilentBadArgument();
    CScreen::SetPositionCamera(v[0], v[1], v[2], v[3], v[4], v[5]);
    return ReturnNone();
}

PyObject* grpSetEyeCamera(PyObject*, PyObject* args) {
    float v[9];
    if (!GetFloats(args, v, 9)) return SilentBadArgument();
    CScreen::SetEyeCamera(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return ReturnNone();
}

PyObject* grpSetPerspective(PyObject*, PyObject* args) {
    float v[4];
    if (!GetFloats(args, v, 4)) return SilentBadArgument();
    CScreen::SetPerspective(v[0], v[1], v[2], v[3]);
    return ReturnNone();
}

PyObject* grpSetOrtho2d(PyObject*, PyObject* args) {
    float v[3];
    if (!GetFloats(args, v, 3)) return SilentBadArgument();
    CScreen::SetOrtho2D(v[0], v[1], v[2]);
    return ReturnNone();
}

PyObject* grpSetOrtho3d(PyObject*, PyObject* args) {
    float v[4];
    if (!GetFloats(args, v, 4)) return SilentBadArgument();
    CScreen::SetOrtho3D(v[0], v[1], v[2], v[3]);
    return ReturnNone();
}

PyObject* grpSetColor(PyObject*, PyObject* args) {
    int color;
    if (!TupleGetInt(args, 0, color)) return SilentBadArgument();
    // The int is reinterpreted as a DWORD, so a script passes a negative number for a colour whose
    // top bit is set, e.g. -1 for 0xFFFFFFFF.
    CScreen::SetColor(static_cast<DWORD>(color));
    return ReturnNone();
}

PyObject* grpSetAlpha(PyObject*, PyObject* args) {
    float alpha;
    if (!TupleGetFloat(args, 0, alpha)) return SilentBadArgument();
    return ReturnNone();
}

PyObject* grpSetDiffuseColor(PyObject*, PyObject* args) {
    float c[4];
    if (!GetFloats(args, c, 4)) return SilentBadArgument();
    CScreen::SetDiffuseColor(c[0], c[1], c[2], c[3]);
    return ReturnNone();
}

PyObject* grpSetClearColor(PyObject*, PyObject* args) {
    float c[3];
    if (!GetFloats(args, c, 3)) return SilentBadArgument();
    // Alpha is fixed at 1; the script gives only red, green and blue.
    CScreen::SetClearColor(c[0], c[1], c[2], 1.0f);
    return ReturnNone();
}

PyObject* grpGetCursorPosition3d(PyObject*, PyObject*) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CScreen::GetCursorPosition(&x, &y, &z);
    return Py_BuildValue("(fff)", x, y, z);
}

PyObject* grpSetCursorPosition(PyObject*, PyObject* args) {
    int v[2];
    if (!GetInts(args, v, 2)) return SilentBadArgument();
    if (CPythonGraphic* graphic = Graphic()) graphic->SetCursorPosition(v[0], v[1]);
    return ReturnNone();
}

// x, y, width and height as the corners (x, y) and (x + width, y + height).
bool GetRectangle(PyObject* args, float* sx, float* sy, float* ex, float* ey) {
    // The sums are done in 64 bits so that x + width cannot overflow an int. For example, (10, 20,
    // 30, 40) gives corners (10, 20) and (40, 60).
    int v[4];
    if (!GetInts(args, v, 4)) return false;
    *sx = static_cast<float>(v[0]);
    *sy = static_cast<float>(v[1]);
    *ex = static_cast<float>(static_cast<int64_t>(v[0]) + v[2]);
    *ey = static_cast<float>(static_cast<int64_t>(v[1]) + v[3]);
    return true;
}

PyObject* grpRenderLine(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    if (!GetRectangle(args, &sx, &sy, &ex, &ey)) return SilentBadArgument();
    CScreen::RenderLine2d(sx, sy, ex, ey, 0.0f);
    return ReturnNone();
}

PyObject* grpRenderBox(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    if (!GetRectangle(args, &sx, &sy, &ex, &ey)) return SilentBadArgument();
    CScreen::RenderBox2d(sx, sy, ex, ey, 0.0f);
    return ReturnNone();
}

PyObject* grpRenderRoundBox(PyObject*, PyObject* args) {
    int v[4];
    if (!GetInts(args, v, 4)) return SilentBadArgument();
    const float x = static_cast<float>(v[0]);
    const float y = static_cast<float>(v[1]);
    const float w = static_cast<float>(v[2]);
    const float h = static_cast<float>(v[3]);
    // The four edges stop short of the corners, and the last four lines cut each corner diagonally
    // across two pixels, giving a rounded outline.
    CScreen::RenderLine2d(x + 2, y, x + w - 1, y);
    CScreen::RenderLine2d(x + 2, y + h, x + w - 1, y + h);
    CScreen::RenderLine2d(x, y + 2, x, y + h - 2);
    CScreen::RenderLine2d(x + w, y + 1, x + w, y + h - 2);
    CScreen::RenderLine2d(x, y + 2, x + 2, y);
    CScreen::RenderLine2d(x, y + h - 2, x + 2, y + h);
    CScreen::RenderLine2d(x + w - 2, y, x + w, y + 2);
    CScreen::RenderLine2d(x + w - 2, y + h, x + w, y + h - 2);
    return ReturnNone();
}

PyObject* grpRenderBox3d(PyObject*, PyObject* args) {
    float v[6];
    if (!GetFloats(args, v, 6)) return SilentBadArgument();
    CScreen::RenderBox3d(v[0], v[1], v[2], v[3], v[4], v[5]);
    return ReturnNone();
}

PyObject* grpRenderBar(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    if (!GetRectangle(args, &sx, &sy, &ex, &ey)) return SilentBadArgument();
    CScreen::RenderBar2d(sx, sy, ex, ey, 0.0f);
    return ReturnNone();
}

PyObject* grpRenderBar3d(PyObject*, PyObject* args) {
    int v[6];
    if (!GetInts(args, v, 6)) return SilentBadArgument();
    // Unlike RenderBox3d, the six values are read as ints and then converted to floats.
    CScreen::RenderBar3d(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                         static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]));
    return ReturnNone();
}

PyObject* grpRenderGradationBar(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    int colors[2];
    // The rectangle takes indexes 0 to 3 and the two colours take indexes 4 and 5, each
    // reinterpreted as a DWORD as in SetColor.
    if (!GetRectangle(args, &sx, &sy, &ex, &ey) || !GetInts(args, colors, 2, 4)) return ReportBadArgument();
    CScreen::RenderGradationBar2d(sx, sy, ex, ey, static_cast<DWORD>(colors[0]), static_cast<DWORD>(colors[1]), 0.0f);
    return ReturnNone();
}

PyObject* grpRenderCube(PyObject*, PyObject* args) {
    float v[6];
    if (!GetFloats(args, v, 6)) return SilentBadArgument();
    CScreen::RenderCube(v[0], v[1], v[2], v[3], v[4], v[5]);
    return ReturnNone();
}

PyObject* grpRenderDownButton(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    if (!GetRectangle(args, &sx, &sy, &ex, &ey)) return SilentBadArgument();
    if (CPythonGraphic* graphic = Graphic()) graphic->RenderDownButton(sx, sy, ex, ey);
    return ReturnNone();
}

PyObject* grpRenderUpButton(PyObject*, PyObject* args) {
    float sx, sy, ex, ey;
    if (!GetRectangle(args, &sx, &sy, &ex, &ey)) return SilentBadArgument();
    if (CPythonGraphic* graphic = Graphic()) graphic->RenderUpButton(sx, sy, ex, ey);
    return ReturnNone();
}

PyObject* grpGetAvailableMemory(PyObject*, PyObject*) {
    CPythonGraphic* graphic = Graphic();
    // Answers 0 when there is no graphic.
    return PyInt_FromLong(graphic ? static_cast<long>(graphic->GetAvailableTextureMemory()) : 0);
}

PyObject* SaveScreenShotTo(const std::string& prefix) {
    // The name is built before the graphic is checked; if either fails, the answer is (0, "").
    const std::string path = MakeScreenShotFileName(prefix);
    CPythonGraphic* graphic = Graphic();
    if (path.empty() || !graphic) return Py_BuildValue("(is)", 0, "");
    // The path is returned even when saving fails; only the first item then becomes 0.
    return Py_BuildValue("(is)", graphic->SaveScreenShot(path.c_str()) ? 1 : 0, path.c_str());
}

PyObject* grpSaveScreenShot(PyObject*, PyObject*) {
    const std::string folder = GetScreenShotFolder();
    // A folder that cannot be made gives (0, "") without trying a name. Otherwise the folder ends
    // with a slash, so it serves directly as the prefix.
    if (folder.empty()) return Py_BuildValue("(is)", 0, "");
    return SaveScreenShotTo(folder);
}

PyObject* grpSaveScreenShotToPath(PyObject*, PyObject* args) {
    const char* prefix = nullptr;
    // The string is used as given, so it may hold a folder and the start of a file name; no folder
    // is created for it.
    if (!TupleGetString(args, 0, prefix)) return SilentBadArgument();
    return SaveScreenShotTo(prefix);
}

PyObject* grpSetGamma(PyObject*, PyObject* args) {
    float factor;
    if (!TupleGetFloat(args, 0, factor)) return SilentBadArgument();
    if (CPythonGraphic* graphic = Graphic()) graphic->SetGamma(factor);
    return ReturnNone();
}

PyObject* grpSetInterfaceRenderState(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->SetInterfaceRenderState();
    return ReturnNone();
}

PyObject* grpSetGameRenderState(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->SetGameRenderState();
    return ReturnNone();
}

PyObject* grpSetViewport(PyObject*, PyObject* args) {
    float v[4];
    if (!GetFloats(args, v, 4)) return SilentBadArgument();
    uint32_t width = 0, height = 0;
    // The four values are fractions of the back buffer: x and width scale by its width, y and
    // height by its height. For example, 0.5 on an 800-pixel-wide buffer gives 400.
    CGraphicBase::GetBackBufferSize(&width, &height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (CPythonGraphic* graphic = Graphic()) graphic->SetViewport(v[0] * w, v[1] * h, v[2] * w, v[3] * h);
    return ReturnNone();
}

PyObject* grpRestoreViewport(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->RestoreViewport();
    return ReturnNone();
}

PyObject* grpSetOmniLight(PyObject*, PyObject*) {
    if (CPythonGraphic* graphic = Graphic()) graphic->SetOmniLight();
    return ReturnNone();
}

PyObject* grpGetCameraPosition(PyObject*, PyObject*) {
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    // A missing camera manager or current camera answers (0, 0, 0).
    return BuildVector(camera ? camera->GetEye() : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

PyObject* grpGetTargetPosition(PyObject*, PyObject*) {
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    return BuildVector(camera ? camera->GetTarget() : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

PyObject* NewTextBar(int width, int height, int fontHeight, bool bold) {
    // The bar is allocated before the size check, so it is deleted on that failure path too;
    // handle 0 tells the script nothing was made.
    CTextBar* bar = new CTextBar(fontHeight, bold);
    // Negative sizes are refused before the cast, which would otherwise turn -1 into 4294967295.
    if (width < 0 || height < 0 || !bar->Create(nullptr, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
        delete bar;
        return BuildHandle(0);
    }
    return BuildHandle(CScriptHandleTable::Add(bar));
}

PyObject* grpCreateTextBar(PyObject*, PyObject* args) {
    int v[2];
    if (!GetInts(args, v, 2)) return SilentBadArgument();
    // Regular bars use a font 12 high and not bold; big bars take the font height from the script
    // and are bold.
    return NewTextBar(v[0], v[1], 12, false);
}

PyObject* grpCreateBigTextBar(PyObject*, PyObject* args) {
    int v[3];
    if (!GetInts(args, v, 3)) return SilentBadArgument();
    return NewTextBar(v[0], v[1], v[2], true);
}

PyObject* grpDestroyTextBar(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    if (!TupleGetHandle(args, 0, bar)) return SilentBadArgument();
    // The handle is removed from the table before the bar is deleted.
    CScriptHandleTable::RemoveObject(bar);
    delete bar;
    return ReturnNone();
}

PyObject* grpRenderTextBar(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    int v[2];
    if (!TupleGetHandle(args, 0, bar) || !GetInts(args, v, 2, 1)) return SilentBadArgument();
    bar->Render(v[0], v[1]);
    return ReturnNone();
}

PyObject* grpTextBarTextOut(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    int v[2];
    const char* text = nullptr;
    if (!TupleGetHandle(args, 0, bar) || !GetInts(args, v, 2, 1) || !TupleGetString(args, 3, text))
        return SilentBadArgument();
    bar->TextOut(v[0], v[1], text);
    return ReturnNone();
}

PyObject* grpTextBarSetTextColor(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    int v[3];
    if (!TupleGetHandle(args, 0, bar) || !GetInts(args, v, 3, 1)) return SilentBadArgument();
    // Each component keeps only its low eight bits, e.g. 300 becomes 44.
    bar->SetTextColor(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
    return ReturnNone();
}

PyObject* grpTextBarGetTextExtent(PyObject*, PyObject* args) {
    const char* text = nullptr;
    // The text is read before the handle, so a bad text is refused even with handle 0.
    if (!TupleGetString(args, 1, text)) return SilentBadArgument();
    int rawHandle = -1;
    // Handle 0 answers (0, 0) without looking up a bar.
    if (TupleGetInt(args, 0, rawHandle) && rawHandle == 0) return Py_BuildValue("(ii)", 0, 0);
    CTextBar* bar = nullptr;
    if (!TupleGetHandle(args, 0, bar)) return SilentBadArgument();
    SIZE size{0, 0};
    bar->GetTextExtent(text, &size);
    return Py_BuildValue("(ii)", static_cast<int>(size.cx), static_cast<int>(size.cy));
}

PyObject* grpClearTextBar(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    if (!TupleGetHandle(args, 0, bar)) return SilentBadArgument();
    bar->ClearBar();
    return ReturnNone();
}

PyObject* grpSetTextBarClipRect(PyObject*, PyObject* args) {
    CTextBar* bar = nullptr;
    int v[4];
    if (!TupleGetHandle(args, 0, bar) || !GetInts(args, v, 4, 1)) return SilentBadArgument();
    // Indexes 1 to 4 fill the RECT as left, top, right and bottom, not as a width and height.
    bar->SetClipRect(RECT{v[0], v[1], v[2], v[3]});
    return ReturnNone();
}

PyMethodDef g_methods[] = {
    {"InitScreenEffect", grpInitScreenEffect, METH_VARARGS, nullptr},
    {"Culling", grpCulling, METH_VARARGS, nullptr},
    {"ClearDepthBuffer", grpClearDepthBuffer, METH_VARARGS, nullptr},
    {"Identity", grpIdentity, METH_VARARGS, nullptr},
    {"GenerateColor", grpGenerateColor, METH_VARARGS, nullptr},
    {"PopState", grpPopState, METH_VARARGS, nullptr},
    {"PushState", grpPushState, METH_VARARGS, nullptr},
    {"PushMatrix", grpPushMatrix, METH_VARARGS, nullptr},
    {"PopMatrix", grpPopMatrix, METH_VARARGS, nullptr},
    {"Translate", grpTranslate, METH_VARARGS, nullptr},
    {"Rotate", grpRotate, METH_VARARGS, nullptr},
    {"SetColorRenderState", grpSetColorRenderState, METH_VARARGS, nullptr},
    {"SetAroundCamera", grpSetAroundCamera, METH_VARARGS, nullptr},
    {"SetPositionCamera", grpSetPositionCamera, METH_VARARGS, nullptr},
    {"SetEyeCamera", grpSetEyeCamera, METH_VARARGS, nullptr},
    {"SetPerspective", grpSetPerspective, METH_VARARGS, nullptr},
    {"SetOrtho2d", grpSetOrtho2d, METH_VARARGS, nullptr},
    {"SetOrtho3d", grpSetOrtho3d, METH_VARARGS, nullptr},
    {"SetColor", grpSetColor, METH_VARARGS, nullptr},
    {"SetAlpha", grpSetAlpha, METH_VARARGS, nullptr},
    {"SetDiffuseColor", grpSetDiffuseColor, METH_VARARGS, nullptr},
    {"SetClearColor", grpSetClearColor, METH_VARARGS, nullptr},
    {"GetCursorPosition3d", grpGetCursorPosition3d, METH_VARARGS, nullptr},
    {"SetCursorPosition", grpSetCursorPosition, METH_VARARGS, nullptr},
    {"RenderLine", grpRenderLine, METH_VARARGS, nullptr},
    {"RenderBox", grpRenderBox, METH_VARARGS, nullptr},
    {"RenderRoundBox", grpRenderRoundBox, METH_VARARGS, nullptr},
    {"RenderBox3d", grpRenderBox3d, METH_VARARGS, nullptr},
    {"RenderBar", grpRenderBar, METH_VARARGS, nullptr},
    {"RenderBar3d", grpRenderBar3d, METH_VARARGS, nullptr},
    {"RenderGradationBar", grpRenderGradationBar, METH_VARARGS, nullptr},
    {"RenderCube", grpRenderCube, METH_VARARGS, nullptr},
    {"RenderDownButton", grpRenderDownButton, METH_VARARGS, nullptr},
    {"RenderUpButton", grpRenderUpButton, METH_VARARGS, nullptr},
    {"GetAvailableMemory", grpGetAvailableMemory, METH_VARARGS, nullptr},
    {"SaveScreenShot", grpSaveScreenShot, METH_VARARGS, nullptr},
    {"SaveScreenShotToPath", grpSaveScreenShotToPath, METH_VARARGS, nullptr},
    {"SetGamma", grpSetGamma, METH_VARARGS, nullptr},
    {"SetInterfaceRenderState", grpSetInterfaceRenderState, METH_VARARGS, nullptr},
    {"SetGameRenderState", grpSetGameRenderState, METH_VARARGS, nullptr},
    {"SetViewport", grpSetViewport, METH_VARARGS, nullptr},
    {"RestoreViewport", grpRestoreViewport, METH_VARARGS, nullptr},
    {"SetOmniLight", grpSetOmniLight, METH_VARARGS, nullptr},
    {"GetCameraPosition", grpGetCameraPosition, METH_VARARGS, nullptr},
    {"GetTargetPosition", grpGetTargetPosition, METH_VARARGS, nullptr},
    {"CreateTextBar", grpCreateTextBar, METH_VARARGS, nullptr},
    {"CreateBigTextBar", grpCreateBigTextBar, METH_VARARGS, nullptr},
    {"DestroyTextBar", grpDestroyTextBar, METH_VARARGS, nullptr},
    {"RenderTextBar", grpRenderTextBar, METH_VARARGS, nullptr},
    {"TextBarTextOut", grpTextBarTextOut, METH_VARARGS, nullptr},
    {"TextBarSetTextColor", grpTextBarSetTextColor, METH_VARARGS, nullptr},
    {"TextBarGetTextExtent", grpTextBarGetTextExtent, METH_VARARGS, nullptr},
    {"ClearTextBar", grpClearTextBar, METH_VARARGS, nullptr},
    {"SetTextBarClipRect", grpSetTextBarClipRect, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

std::string GetScreenShotFolder() {
    const std::string documents = os::GetDocumentsFolder();
    // An empty documents path leaves folder empty; that case is logged with an empty name and
    // answers empty.
    const std::string folder = documents.empty() ? std::string() : documents + "/TORVA2";
    if (folder.empty() || !os::CreateFolders(folder)) {
        TraceError("Failed to create directory [%s]", folder.c_str());
        return {};
    }
    // The trailing slash lets the result be used directly as a file name prefix.
    return folder + "/";
}

std::string MakeScreenShotFileName(const std::string& prefix) {
    const os::LocalTime now = os::GetLocalTime();
    char stamp[64];
    // Month, day, hour, minute and second, two digits each; e.g. 7 March at 14:05:09 gives
    // 0307_140509.
    std::snprintf(stamp, sizeof stamp, "%02d%02d_%02d%02d%02d", now.month, now.day, now.hour, now.minute, now.second);
    // The first try has no number and later tries add _2 up to _999, so at most 999 names are
    // tested.
    for (int suffix = 1; suffix < 1000; ++suffix) {
        std::string name = prefix + stamp;
        if (suffix > 1) name += "_" + std::to_string(suffix);
        name += ".jpg";
        // Checked on every try because the added number lengthens the name; the first name that is
        // too long ends the search.
        if (name.size() > kMaxScreenShotPath) {
            TraceError("SaveScreenShot: the file name is longer than %zu characters [%s]", kMaxScreenShotPath,
                       name.c_str());
            return {};
        }
        // The first name that does not exist yet is answered; the file itself is not created here.
        if (!os::PathExists(name)) return name;
    }
    TraceError("SaveScreenShot: no free file name for [%s%s]", prefix.c_str(), stamp);
    return {};
}

void initgrp() {
    // A failed module creation is only logged.
    if (!Py_InitModule("grp", g_methods)) TraceError("initgrp: the module cannot be created");
}
