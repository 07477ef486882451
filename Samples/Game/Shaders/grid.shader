@OpenGL2.Vertex
#version 120
// The editor grid. In orthographic views the w components of the matrix's rows carry
// the grid scale, not a colour, so no instance colour is read from them.
uniform mat4 projectioncameramatrix;
uniform mat4 entitymatrix;
uniform vec4 materialcolordiffuse;
uniform vec4 Color;
attribute vec3 vertex_position;
attribute vec4 vertex_color;
varying vec4 ex_color;

void main()
{
    mat4 entity = entitymatrix;
    entity[0][3] = 0.0;
    entity[1][3] = 0.0;
    entity[2][3] = 0.0;
    entity[3][3] = 1.0;
    vec4 world = entity * vec4(vertex_position, 1.0);
    gl_Position = projectioncameramatrix * world;
    // User clip planes cut in eye space.
    gl_ClipVertex = gl_ModelViewMatrix * world;
    // Vertex colours are stored inverted, so that an absent colour array reads white.
    ex_color = Color * materialcolordiffuse * vec4(1.0 - vertex_color.rgb, vertex_color.a);
}
@OpenGL2.Fragment
#version 120
varying vec4 ex_color;

void main()
{
    gl_FragColor = ex_color;
}
