import java.awt.image.BufferedImage;

/** The mean of pictures of one size. Like a long exposure, it is sharp only if nothing moves. */
final class MeanImage {
  private int width;
  private int height;
  private int count;
  /** Blue, green and red of each pixel. */
  private int[] sums;

  /** The pixels as 0xAARRGGBB, row by row. */
  static int[] pixelsOf(BufferedImage picture) {
    int width = picture.getWidth();
    return picture.getRGB(0, 0, width, picture.getHeight(), null, 0, width);
  }

  static BufferedImage pictureOf(int[] pixels, int width, int height) {
    BufferedImage picture = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
    picture.setRGB(0, 0, width, height, pixels, 0, width);
    return picture;
  }

  void add(BufferedImage picture) {
    int[] pixels = pixelsOf(picture);
    if (count++ == 0) {
      width = picture.getWidth();
      height = picture.getHeight();
      sums = new int[3 * pixels.length];
    }
    for (int i = 0; i < sums.length; i++) sums[i] += pixels[i / 3] >> 8 * (i % 3) & 0xFF;
  }

  BufferedImage mean() {
    int[] pixels = new int[width * height];
    for (int i = 0; i < sums.length; i++) pixels[i / 3] |= sums[i] / count << 8 * (i % 3);
    return pictureOf(pixels, width, height);
  }
}
