// The WebGL2 back-end: sprites are batched here as instances (corners, texture end, tint)
// and each run of one texture and blend goes to the browser as one instanced draw of a
// four-vertex strip; the context, its shaders, buffer and textures live on the browser's
// side (the functions below), looked up by a handle.
// Supports: additive blending (the texel's colour times its alpha added, saturating, as
// the GPU back-end's), solid drawing, tint and alpha byte per sprite, bilinear or nearest
// sampling clamped to the edge, a viewport that offsets and clips, clears of the whole
// canvas, read-back, a lost context (nothing drawn until the browser restores it, then
// everything made again), frames skipped while the card has not finished the last one
// (a fence after each frame drawn).
// Does not support: mip levels, render targets, rotation.
#include "gfx/backends/webgl.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gfx {
namespace {

// One sprite as the vertex shader reads it.
struct SpriteInstance {
  float x0, y0, x1, y1;  // corners, in pixels from the viewport's top-left corner
  float u1, v1;          // texture coordinates at (x1, y1); (0, 0) at (x0, y0)
  std::uint8_t red, green, blue, alpha;
};
static_assert(sizeof(SpriteInstance) == 28, "the layout the vertex attributes describe");

// The strip's corner from the vertex number (0 top left, 1 top right, 2 bottom left, 3
// bottom right), interpolated between the instance's corners; the scene's y runs down,
// clip space's up.
constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec4 corners;
layout(location = 1) in vec2 textureEnd;
layout(location = 2) in vec4 tint;
uniform vec2 viewportSize;
out vec2 textureAt;
out vec4 spriteTint;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 position = mix(corners.xy, corners.zw, corner);
  textureAt = textureEnd * corner;
  spriteTint = tint;
  gl_Position = vec4(position.x / viewportSize.x * 2.0 - 1.0, 1.0 - position.y / viewportSize.y * 2.0, 0.0, 1.0);
}
)";

// Additive: the tinted texel's colour times its alpha, added by the blender (ONE, ONE),
// so that the only rounding is the framebuffer's, once per draw. Solid: its colour.
constexpr const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D sprite;
uniform bool additive;
in vec2 textureAt;
in vec4 spriteTint;
out vec4 colour;
void main() {
  vec4 texel = texture(sprite, textureAt) * spriteTint;
  colour = additive ? vec4(texel.rgb * texel.a, 1.0) : vec4(texel.rgb, 1.0);
}
)";

// Why a context could not be made, as the browser's side reports it.
constexpr int kNoCanvas = -1;
constexpr int kNoWebGl2 = -2;
constexpr int kRendererNameBytes = 256;

// The browser's side.
// clang-format off
EM_JS(int, GlCreate, (const char* elementId, int keepsLastFrame), {
  const canvas = document.getElementById(UTF8ToString(elementId));
  if (!canvas) return -1;
  let gl = null;
  try {
    gl = canvas.getContext('webgl2', {alpha: false, depth: false, stencil: false, antialias: false,
                                      premultipliedAlpha: false, preserveDrawingBuffer: keepsLastFrame !== 0});
  } catch (error) {
    gl = null;
  }
  if (!gl) return -2;
  const record = {canvas: canvas, gl: gl, restores: 0, textures: new Map(), nextTexture: 1, bufferBytes: 0};
  /* Asking for the default to be prevented is asking for the context back. */
  canvas.addEventListener('webglcontextlost', function (event) { event.preventDefault(); });
  canvas.addEventListener('webglcontextrestored', function () { ++record.restores; });
  Module.lumoraGl = Module.lumoraGl || [null];
  Module.lumoraGl.push(record);
  return Module.lumoraGl.length - 1;
});

/* The program, the instance buffer and the fixed state; again after a restore, when
   every object of the old context is gone. 0 when it cannot be done (lost meanwhile). */
EM_JS(int, GlSetUp, (int handle, const char* vertexSource, const char* fragmentSource), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  function compile(type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, UTF8ToString(source));
    gl.compileShader(shader);
    if (gl.getShaderParameter(shader, gl.COMPILE_STATUS)) return shader;
    if (!gl.isContextLost()) console.error('Lumora: ' + gl.getShaderInfoLog(shader));
    return null;
  }
  const vertex = compile(gl.VERTEX_SHADER, vertexSource);
  const fragment = compile(gl.FRAGMENT_SHADER, fragmentSource);
  if (!vertex || !fragment) return 0;
  const program = gl.createProgram();
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    if (!gl.isContextLost()) console.error('Lumora: ' + gl.getProgramInfoLog(program));
    return 0;
  }
  gl.useProgram(program);
  record.viewportSize = gl.getUniformLocation(program, 'viewportSize');
  record.additive = gl.getUniformLocation(program, 'additive');
  gl.uniform1i(gl.getUniformLocation(program, 'sprite'), 0);
  gl.bindVertexArray(gl.createVertexArray());
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  const stride = 28;
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 4, gl.FLOAT, false, stride, 0);
  gl.vertexAttribDivisor(0, 1);
  gl.enableVertexAttribArray(1);
  gl.vertexAttribPointer(1, 2, gl.FLOAT, false, stride, 16);
  gl.vertexAttribDivisor(1, 1);
  gl.enableVertexAttribArray(2);
  gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, stride, 24);
  gl.vertexAttribDivisor(2, 1);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  gl.activeTexture(gl.TEXTURE0);
  gl.enable(gl.SCISSOR_TEST);
  gl.blendFuncSeparate(gl.ONE, gl.ONE, gl.ZERO, gl.ONE);
  record.textures = new Map();
  record.bufferBytes = 0;
  record.fence = null;
  return gl.isContextLost() ? 0 : 1;
});

EM_JS(int, GlLost, (int handle), { return Module.lumoraGl[handle].gl.isContextLost() ? 1 : 0; });
EM_JS(int, GlRestores, (int handle), { return Module.lumoraGl[handle].restores; });
EM_JS(int, GlWidth, (int handle), { return Module.lumoraGl[handle].gl.drawingBufferWidth; });
EM_JS(int, GlHeight, (int handle), { return Module.lumoraGl[handle].gl.drawingBufferHeight; });

EM_JS(void, GlRendererName, (int handle, char* out, int size), {
  const gl = Module.lumoraGl[handle].gl;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
  stringToUTF8(name, out, size);
});

/* The viewport in the scene's top-down pixels; width 0 for the whole drawing buffer. */
EM_JS(void, GlViewport, (int handle, int left, int top, int width, int height), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  if (width <= 0 || height <= 0) {
    left = 0;
    top = 0;
    width = gl.drawingBufferWidth;
    height = gl.drawingBufferHeight;
  }
  const bottom = gl.drawingBufferHeight - top - height;
  gl.viewport(left, bottom, width, height);
  gl.scissor(left, bottom, width, height);
  gl.uniform2f(record.viewportSize, width, height);
});

EM_JS(void, GlClear, (int handle, int red, int green, int blue), {
  const gl = Module.lumoraGl[handle].gl;
  gl.disable(gl.SCISSOR_TEST);
  gl.clearColor(red / 255, green / 255, blue / 255, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.enable(gl.SCISSOR_TEST);
});

/* width x height RGBA bytes at `pixels`; the texture's number, 0 when none was made. */
EM_JS(int, GlMakeTexture, (int handle, const std::uint8_t* pixels, int width, int height, int nearest), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                HEAPU8.subarray(pixels, pixels + width * height * 4));
  const filter = nearest ? gl.NEAREST : gl.LINEAR;
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  if (gl.getError() !== gl.NO_ERROR || gl.isContextLost()) {
    gl.deleteTexture(texture);
    return 0;
  }
  const number = record.nextTexture++;
  record.textures.set(number, texture);
  return number;
});

/* `count` instances at `instances` (28 bytes each) in one draw; the buffer grows to the
   largest batch so far and is only written after that. */
EM_JS(void, GlDraw, (int handle, const void* instances, int count, int texture, int additive), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  const bytes = count * 28;
  gl.bindTexture(gl.TEXTURE_2D, record.textures.get(texture) || null);
  if (additive) gl.enable(gl.BLEND); else gl.disable(gl.BLEND);
  gl.uniform1i(record.additive, additive);
  if (bytes > record.bufferBytes) {
    record.bufferBytes = Math.max(bytes, record.bufferBytes * 2);
    gl.bufferData(gl.ARRAY_BUFFER, record.bufferBytes, gl.STREAM_DRAW);
  }
  gl.bufferSubData(gl.ARRAY_BUFFER, 0, HEAPU8, instances, bytes);
  gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, count);
});

/* The drawing buffer's RGBA bytes, bottom row first, into `out`. */
EM_JS(int, GlReadPixels, (int handle, std::uint8_t* out, int width, int height), {
  const gl = Module.lumoraGl[handle].gl;
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, out);
  return gl.getError() === gl.NO_ERROR && !gl.isContextLost() ? 1 : 0;
});

/* A fence after the frame's commands, sent on at once; a fence already waiting goes. */
EM_JS(void, GlFence, (int handle), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  if (record.fence) gl.deleteSync(record.fence);
  record.fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
  gl.flush();
});

/* Whether the card has done the commands before the last fence (or there is none). The
   browser updates a fence's status between tasks, never while one runs. */
EM_JS(int, GlDone, (int handle), {
  const record = Module.lumoraGl[handle];
  const gl = record.gl;
  if (!record.fence) return 1;
  if (gl.getSyncParameter(record.fence, gl.SYNC_STATUS) !== gl.SIGNALED) return 0;
  gl.deleteSync(record.fence);
  record.fence = null;
  return 1;
});

EM_JS(void, GlDestroy, (int handle), {
  const record = Module.lumoraGl[handle];
  record.textures.forEach(function (texture) { record.gl.deleteTexture(texture); });
  Module.lumoraGl[handle] = null;
});
// clang-format on

class WebGlBackend final : public RenderBackend {
 public:
  WebGlBackend(int handle, std::string rendererName, bool skipsFramesWhileBusy)
      : handle_(handle), rendererName_(std::move(rendererName)), skipsFramesWhileBusy_(skipsFramesWhileBusy) {}
  ~WebGlBackend() override { GlDestroy(handle_); }
  WebGlBackend(const WebGlBackend&) = delete;
  WebGlBackend& operator=(const WebGlBackend&) = delete;

  const char* Name() const override { return "webgl"; }
  std::uint32_t ContextGeneration() const override { return generation_; }

  bool MakeTexture(Image& image) override;
  void SetViewport(const PixelViewport& viewport) override;
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override;
  void FinishFrame() override;
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override;

  bool Lost() const { return lost_ || GlLost(handle_) != 0; }
  void DrawingBufferSize(int& width, int& height) const {
    width = GlWidth(handle_);
    height = GlHeight(handle_);
  }
  const std::string& RendererName() const { return rendererName_; }
  std::uint64_t DrawCalls() const { return drawCalls_; }
  std::uint64_t FramesDrawn() const { return framesDrawn_; }
  std::uint64_t FramesSkipped() const { return framesSkipped_; }

 private:
  void FollowContext();
  void ApplyViewport() { GlViewport(handle_, viewport_.left, viewport_.top, viewport_.width, viewport_.height); }
  void Flush();

  bool Drawing() const { return !lost_ && !skipping_; }

  int handle_;
  std::string rendererName_;
  bool skipsFramesWhileBusy_;
  bool skipping_ = false;  // this frame is not drawn: the card is busy with the last
  std::uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
  std::uint32_t generation_ = NewContextGeneration();
  int restores_ = 0;            // the browser's restores of the context seen so far
  bool madeForContext_ = true;  // the shaders and the buffer are the context's own
  bool lost_ = false;           // the context was lost (or not yet remade) at this frame's start
  PixelViewport viewport_;  // empty: the whole canvas

  // The sprites waiting for one draw: consecutive ones of one texture and blend.
  std::vector<SpriteInstance> batch_;
  int batchTexture_ = 0;
  BlendMode batchBlend_ = BlendMode::Solid;
  std::uint64_t drawCalls_ = 0;
};

int TextureNumber(const Image& image) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(image.texture)); }

// Once a frame, before it is drawn: a context lost since draws nothing; one the browser
// has given back needs everything made again, and textures of the old one are no more.
void WebGlBackend::FollowContext() {
  if (GlLost(handle_) != 0) {
    lost_ = true;
    return;
  }
  const int restores = GlRestores(handle_);
  if (restores != restores_) {
    restores_ = restores;
    madeForContext_ = false;
  }
  if (!madeForContext_) {
    // Until it works: the context may be lost again meanwhile.
    if (GlSetUp(handle_, kVertexShader, kFragmentShader) == 0) {
      lost_ = true;
      return;
    }
    madeForContext_ = true;
    generation_ = NewContextGeneration();
  }
  lost_ = false;
}

bool WebGlBackend::MakeTexture(Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.empty() || Lost()) return false;
  Flush();  // the batch's texture stays bound until it is drawn
  image.textureWidth = TextureSide(image.width);
  image.textureHeight = TextureSide(image.height);
  const bool exact = image.textureWidth == image.width && image.textureHeight == image.height &&
                     image.pitch == image.width * 4;
  const std::vector<std::uint8_t> padded = exact ? std::vector<std::uint8_t>() : TexturePixels(image);
  const int number = GlMakeTexture(handle_, exact ? image.pixels.data() : padded.data(), image.textureWidth,
                                   image.textureHeight, image.bilinear ? 0 : 1);
  if (number == 0) return false;
  image.texture = reinterpret_cast<void*>(static_cast<std::uintptr_t>(number));
  image.textureGeneration = generation_;
  return true;
}

void WebGlBackend::SetViewport(const PixelViewport& viewport) {
  Flush();  // the sprites waiting belong to the old viewport
  viewport_ = viewport;
  if (!lost_) ApplyViewport();
}

void WebGlBackend::Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Flush();
  FollowContext();
  skipping_ = !lost_ && skipsFramesWhileBusy_ && GlDone(handle_) == 0;
  if (skipping_) ++framesSkipped_;
  if (!Drawing()) return;
  // Again each frame: the canvas may have changed size, and the viewport is counted from
  // its bottom edge.
  ApplyViewport();
  GlClear(handle_, red, green, blue);
}

void WebGlBackend::DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) {
  if (!Drawing() || image.texture == nullptr || image.textureGeneration != generation_) return;
  const int texture = TextureNumber(image);
  if (texture != batchTexture_ || blend != batchBlend_) {
    Flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
  }
  batch_.push_back({quad.x0, quad.y0, quad.x1, quad.y1, quad.u1, quad.v1, quad.red, quad.green, quad.blue,
                    quad.alpha});
}

void WebGlBackend::FinishFrame() {
  Flush();
  if (!Drawing()) return;
  ++framesDrawn_;
  if (skipsFramesWhileBusy_) GlFence(handle_);
}

void WebGlBackend::Flush() {
  if (batch_.empty()) return;
  if (Drawing()) {
    GlDraw(handle_, batch_.data(), static_cast<int>(batch_.size()), batchTexture_,
           batchBlend_ == BlendMode::Additive ? 1 : 0);
    ++drawCalls_;
  }
  batch_.clear();
}

bool WebGlBackend::ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) {
  Flush();
  if (Lost()) return false;
  width = GlWidth(handle_);
  height = GlHeight(handle_);
  if (width <= 0 || height <= 0) return false;
  constexpr std::size_t kRgba = 4, kRgb = 3;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * kRgba);
  if (GlReadPixels(handle_, rgba.data(), width, height) == 0) return false;
  rgb.resize(static_cast<std::size_t>(width) * height * kRgb);
  // The drawing buffer's rows run bottom up.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * kRgba;
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * kRgb;
    for (int x = 0; x < width; ++x) std::memcpy(out + x * kRgb, in + x * kRgba, kRgb);
  }
  return true;
}

const WebGlBackend* AsWebGl(const RenderBackend& backend) { return dynamic_cast<const WebGlBackend*>(&backend); }

}  // namespace

std::unique_ptr<RenderBackend> CreateWebGlBackend(const WebGlCanvas& canvas, std::string& why) {
  const int handle = GlCreate(canvas.elementId.c_str(), canvas.keepsLastFrame ? 1 : 0);
  if (handle == kNoCanvas) {
    why = "the page has no canvas '" + canvas.elementId + "'";
    return nullptr;
  }
  if (handle == kNoWebGl2) {
    why = "the browser offers no WebGL2 context";
    return nullptr;
  }
  if (GlSetUp(handle, kVertexShader, kFragmentShader) == 0) {
    GlDestroy(handle);
    why = "the WebGL2 context cannot make the sprite shaders";
    return nullptr;
  }
  std::array<char, kRendererNameBytes> name{};
  GlRendererName(handle, name.data(), static_cast<int>(name.size()));
  return std::make_unique<WebGlBackend>(handle, std::string(name.data()), canvas.skipsFramesWhileBusy);
}

bool WebGlContextLost(const RenderBackend& backend) {
  const WebGlBackend* webgl = AsWebGl(backend);
  return webgl != nullptr && webgl->Lost();
}

bool WebGlDrawingBufferSize(const RenderBackend& backend, int& width, int& height) {
  const WebGlBackend* webgl = AsWebGl(backend);
  if (webgl == nullptr) return false;
  webgl->DrawingBufferSize(width, height);
  return width > 0 && height > 0;
}

std::string WebGlRendererName(const RenderBackend& backend) {
  const WebGlBackend* webgl = AsWebGl(backend);
  return webgl != nullptr ? webgl->RendererName() : std::string();
}

std::uint64_t WebGlFramesDrawn(const RenderBackend& backend) {
  const WebGlBackend* webgl = AsWebGl(backend);
  return webgl != nullptr ? webgl->FramesDrawn() : 0;
}

std::uint64_t WebGlFramesSkipped(const RenderBackend& backend) {
  const WebGlBackend* webgl = AsWebGl(backend);
  return webgl != nullptr ? webgl->FramesSkipped() : 0;
}

std::uint64_t WebGlDrawCallCount(const RenderBackend& backend) {
  const WebGlBackend* webgl = AsWebGl(backend);
  return webgl != nullptr ? webgl->DrawCalls() : 0;
}

}  // namespace gfx
