#pragma once
// The hardware drawing path of the display: one object for the whole run that owns the 3-D
// device, sets the states of every frame and every draw, presents frames, recovers a lost device
// and gives memory images their textures. Device resources (the vertex buffers of the triangle
// batches) register with it so that a reset can release them.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "lark/Color.h"
#include "lark/Matrix3.h"
#include "lark/Point.h"
#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"
#include "platform/GpuDevice.h"

namespace Lark {

class Graphics;
class MemoryImage;
class D3DInterface;
class RTImage;

// The vertex type's name is the drawing interface's own.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
using _D3DTLVERTEX = platform::gpu::TLVertex;
// The vertices of a polygon: up to 100 need no heap memory.
using VertexList = boost::container::small_vector<_D3DTLVERTEX, 100>;

// The vertex at t between a and b: every float interpolated, the diffuse channels too (truncated)
// when the colours differ; the specular colour stays a's.
_D3DTLVERTEX LerpVertex(const _D3DTLVERTEX& a, const _D3DTLVERTEX& b, float t);
// Clip a polygon against one bound of a component (0 x, 1 y, 2 z, 3 u, 4 v), appending to `out`:
// Min keeps component >= bound, Max keeps component < bound.
void ClipPolygonMin(int component, float bound, const VertexList& in, VertexList& out);
void ClipPolygonMax(int component, float bound, const VertexList& in, VertexList& out);

// The description of the last device failure; empty when there was none since it was emptied.
extern std::string gD3DLastError;

// True when `result` is a failure, which is then recorded in gD3DLastError and in the settings as
// "Test3D\RuntimeError" (only when the text changed).
bool CheckD3DResult(platform::gpu::Result result, const std::string& context);
// The result's constant name comes from GetDirectXErrorText of the 2-D display.

// Where "Test3D\RuntimeError" goes: the application's settings through its registry calls, so
// that the next run knows of a failure; a writer that tests may put in place instead. Without
// either (no application yet) the values are kept in memory.
using RegistryStringWriter = std::function<void(const std::string& name, const std::string&)>;
void SetRegistryStringWriter(RegistryStringWriter writer);
void WriteRegistryString(const std::string& name, const std::string& value);
// The values the default writer kept.
std::map<std::string, std::string>& RecordedRegistryStrings();

// An object that lives on the device.
class Resource {
 public:
  explicit Resource(D3DInterface* owner);
  virtual ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual void CreateDeviceObject() {}
  virtual void ReleaseDeviceObject() {}
  virtual void OnRegistered() {}

  D3DInterface* mOwner = nullptr;
};

class ResourceD3D : public Resource {
 public:
  explicit ResourceD3D(D3DInterface* owner) : Resource(owner) {}
  ~ResourceD3D() override;

  platform::gpu::Object* mDeviceObject = nullptr;
};

class VertexBuffer : public ResourceD3D {
 public:
  explicit VertexBuffer(D3DInterface* owner) : ResourceD3D(owner) {}
  ~VertexBuffer() override;
  // The size is rounded up to a multiple of 32 bytes; the device buffer is made on first use.
  void Init(unsigned size, uint32_t usage, int pool);
  void CreateDeviceObject() override;
  void ReleaseDeviceObject() override;
  // Null when the buffer could not be made or locked; the lock is counted either way.
  void* Lock(unsigned offset, unsigned length, uint32_t flags);
  void Unlock();
  int GetLockCount() const { return mLockCount; }
  unsigned GetSize() const { return mSize; }
  void SetAsStream(unsigned stride, unsigned offset);
  platform::gpu::VertexBuffer* DeviceBuffer() const;

  unsigned mUsedEnd = 0;
  uint32_t mUsage = 0;
  int mPool = platform::gpu::kPoolDefault;
  unsigned mSize = 0;
  int mLockCount = 0;
  bool mLocked = false;  // the device lock succeeded and is not yet undone
};

// Collects pre-transformed vertices in locked ranges of a pool buffer and draws each full range
// with one call.
template <typename Vertex>
class BatchRenderer {
 public:
  BatchRenderer() = default;
  virtual ~BatchRenderer() { End(); }
  BatchRenderer(const BatchRenderer&) = delete;
  BatchRenderer& operator=(const BatchRenderer&) = delete;

  void Begin(D3DInterface* owner, unsigned triangleCount);
  void LockNext();
  // Makes room for n more vertices; true when it had to draw and lock a new range. Afterwards
  // mVertices is null when no range could be locked: the caller then draws nothing.
  bool Reserve(unsigned n);
  // Draws what was written and locks the next range.
  void DrawAndRelock();
  void DrawBatch();
  void End();

  D3DInterface* mOwner = nullptr;
  uint32_t mCapacity = 0;  // vertices a locked range holds
  uint32_t mFirstVertex = 0;
  int mByteOffset = 0;
  uint32_t mVertexCount = 0;
  int mPrimitiveType = platform::gpu::kTriangleList;
  bool mBegun = false;
  VertexBuffer* mVertexBuffer = nullptr;
  std::shared_ptr<VertexBuffer> mHeld;  // keeps the buffer while a reset empties the pool
  Vertex* mVertices = nullptr;
};

// While the pieces of a premultiplied image are drawn the source factor is one; the previous
// factor comes back at the end of the scope.
class PremultipliedBlend {
 public:
  PremultipliedBlend(platform::gpu::Device* device, bool premultiplied);
  ~PremultipliedBlend();
  PremultipliedBlend(const PremultipliedBlend&) = delete;
  PremultipliedBlend& operator=(const PremultipliedBlend&) = delete;

 private:
  platform::gpu::Device* mDevice;
  uint32_t mSaved = 0;
};

class D3DInterface {
 public:
  D3DInterface();
  virtual ~D3DInterface();
  D3DInterface(const D3DInterface&) = delete;
  D3DInterface& operator=(const D3DInterface&) = delete;

  // Sets the device up for a window (null: headless) of the given back-buffer size.
  bool Init(SDL_Window* window, int width, int height, bool windowed);
  bool InitDevice();
  void UpdateViewport();
  // Ends the frame's scene and presents it; false when nothing could be presented.
  bool Flush();
  void ReleaseDeviceObjects();
  // Releases the device itself (after ReleaseDeviceObjects); Init makes a new one.
  void ReleaseDevice();

  bool PreDraw(Graphics* g);
  bool SetupDrawState(Graphics* g);
  void SetBlendMode(int drawMode, Graphics* g);
  void SetLinearFilter(platform::gpu::Device* device, bool linear);
  void BeginScene();
  void EndScene();

  // Drawing; each does nothing when the frame cannot be drawn or the image has no textures.
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                Graphics* g);
  void FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g);
  void FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                   int drawMode, int offsetX, int offsetY, Graphics* g);
  void Blt(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int drawMode,
           Graphics* g, bool linear);
  void BltTransformed(MemoryImage* image, const Rect* clip, const Color& color, int drawMode,
                      const Rect& src, const Matrix3& matrix, bool linear, Graphics* g, float x,
                      float y, bool centred);
  void BltTranslated(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip,
                     const Color& color, int drawMode, Graphics* g);
  void BltMirrored(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                   int drawMode, Graphics* g, bool linear);
  void StretchBlt(MemoryImage* image, const Rect& dest, const Rect& src, const Rect& clip,
                  const Color& color, int drawMode, bool fast, Graphics* g, bool mirrored);
  void BltRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                  int drawMode, double angle, float centerX, float centerY, const Rect& src,
                  Graphics* g);
  // Textured triangles in screen space (moved by x, y) and in 3-D space through the context's
  // world, view, projection and texture matrices. `transform` and `second` are the offset and
  // scale (u, v, u scale, v scale) of the texture and of the context's second texture within
  // their root images.
  void DrawTrianglesTex(const TexturedVertex* vertices, int triangleCount, const Color& color,
                        int drawMode, MemoryImage* texture, Graphics* g, float x, float y,
                        bool linear, const float* transform, const float* second);
  void DrawTrianglesTex3D(const TexturedVertex* vertices, int triangleCount, const Color& color,
                          int drawMode, MemoryImage* texture, Graphics* g, float x, float y,
                          bool linear, const float* transform, const float* second);
  // The polygon clipped to the rectangle and drawn as a fan.
  static void ClipAndDrawFan(platform::gpu::Device* device, const VertexList& polygon,
                             const Rect& clip);

  bool PrepareImageTexture(MemoryImage* image);
  void ReleaseImageTexture(MemoryImage* image);

  // Render targets release their textures when the device objects are released.
  void RegisterRenderTarget(RTImage* image);
  void UnregisterRenderTarget(RTImage* image);
  void RegisterResource(Resource* resource);
  void UnregisterResource(Resource* resource);
  VertexBuffer* GetVertexBuffer(uint32_t vertexFormat, unsigned stride, unsigned count,
                                uint32_t usage, std::shared_ptr<VertexBuffer>* holder = nullptr);
  void SetStreamSource(int stream, VertexBuffer* buffer, unsigned stride, unsigned offset);

  platform::gpu::Device* GetDevice() const { return mD3DDevice.get(); }

 private:
  // PreDraw, the image's textures and the blend of the draw mode.
  bool PrepareDraw(MemoryImage* image, int drawMode, Graphics* g);

 public:
  SDL_Window* mHWnd = nullptr;
  int mWidth = 640, mHeight = 480;
  int mClearsLeft = 0;
  int mSceneCount = 0;
  std::unique_ptr<platform::gpu::Direct3D> mD3D;
  std::unique_ptr<platform::gpu::Device> mD3DDevice;
  platform::gpu::Viewport mViewport;
  bool mSceneBegun = false;
  bool mIsWindowed = true;
  platform::gpu::PresentParams mPresentParams;
  std::set<MemoryImage*> mImageSet;
  std::list<Matrix3> mTransformStack;
  std::list<Resource*> mResources;
  std::set<RTImage*> mRenderTargets;
  std::list<std::shared_ptr<VertexBuffer>> mVertexBufferPool;

  // What the application tells the display: its window is minimised (draws are skipped) and
  // whether presents wait for the vertical blank ("WaitForVSync").
  std::function<bool()> mIsMinimized;
  bool mWaitForVSync = true;
};

}  // namespace Lark
