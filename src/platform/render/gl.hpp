#pragma once
// OpenGL ES 3.0, natively (Mesa's libGLESv2) and in the browser (WebGL2).
#include <GLES3/gl3.h>
