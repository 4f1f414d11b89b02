#include "render/RenderTarget.h"
RenderTarget::~RenderTarget() {}
bool RenderTarget::Init(int, int) { return false; }
void RenderTarget::Bind() {}
void RenderTarget::Unbind() {}
