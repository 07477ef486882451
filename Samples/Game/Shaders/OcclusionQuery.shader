@OpenGL2.Vertex
#version 120
// The boxes of occlusion queries: only their depth matters.
uniform mat4 projectioncameramatrix;
uniform mat4 entitymatrix;
attribute vec3 vertex_position;

void main()
{
    mat4 entity = entitymatrix;
    entity[0][3] = 0.0;
    entity[1][3] = 0.0;
    entity[2][3] = 0.0;
    entity[3][3] = 1.0;
    gl_Position = projectioncameramatrix * (entity * vec4(vertex_position, 1.0));
}
@OpenGL2.Fragment
#version 120

void main()
{
    gl_FragColor = vec4(1.0);
}
