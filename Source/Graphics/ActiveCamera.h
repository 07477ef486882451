#pragma once

namespace Veltrane
{
    class Camera;
    class Shader;

    // The camera whose render pass is running, or null. Shader and material enabling read
    // it; until a render pass sets it, it stays null.
    extern Camera* ActiveCamera;

    // What enabling needs of the rendering camera. Cameras live above the graphics
    // subsystem, so the camera's subsystem fills these when it starts; while one is
    // missing, enabling goes on as though no camera were rendering.
    struct ActiveCameraReaders
    {
        // Sends the camera's built-in uniforms (draw and projection modes, ambient light,
        // position, range, zoom and the camera matrices) to the shader being enabled.
        static void (*SendUniforms)(Shader& shader, Camera& camera);
        // The camera's render mode, which picks the replacement shader of a material.
        static int (*GetRenderMode)(Camera& camera);
    };
}
