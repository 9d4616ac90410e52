// The base of a back-end that stands in front of another (lumora-render's, which
// rasterises only the frames a picture is asked of): every call goes on to the inner
// back-end unless the one in front overrides it.
#pragma once

#include <memory>
#include <utility>

#include "gfx/backend.h"

namespace gfx {

class ForwardingBackend : public RenderBackend {
 public:
  explicit ForwardingBackend(std::unique_ptr<RenderBackend> inner) : inner_(std::move(inner)) {}

  // The back-end that draws now.
  RenderBackend& Inner() const { return *inner_; }

  const char* Name() const override { return inner_->Name(); }
  std::uint32_t ContextGeneration() const override { return inner_->ContextGeneration(); }
  bool MakeTexture(Image& image) override { return inner_->MakeTexture(image); }
  void SetViewport(const PixelViewport& viewport) override { inner_->SetViewport(viewport); }
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override { inner_->Clear(red, green, blue); }
  void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) override {
    inner_->DrawSprite(image, quad, blend);
  }
  void FinishFrame() override { inner_->FinishFrame(); }
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    return inner_->ReadPixels(rgb, width, height);
  }

 private:
  std::unique_ptr<RenderBackend> inner_;
};

}  // namespace gfx
