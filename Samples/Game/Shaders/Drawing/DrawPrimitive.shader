@OpenGL2.Vertex
#version 120
// Pixels, lines and rectangles in the drawing colour.
uniform vec2 position[4];
uniform vec2 texcoords[4];
uniform vec2 offset;
uniform mat4 drawmatrix;
uniform mat4 projectionmatrix;
attribute vec3 vertex_position;

void main()
{
    // Every vertex of a drawing surface carries its corner number in x.
    int corner = int(vertex_position.x);
    gl_Position = projectionmatrix * drawmatrix * vec4(position[corner] + offset, 0.0, 1.0);
}
@OpenGL2.Fragment
#version 120
uniform vec4 drawcolor;

void main()
{
    gl_FragColor = drawcolor;
}
