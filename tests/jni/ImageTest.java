import com.corvane.android.vopa.vision.Image;
import com.corvane.android.vopa.vision.ImageSequenceStabilizer;
import java.util.Arrays;

final class ImageTest {
  private static final byte OPAQUE = (byte) 255;

  public static void main(String[] args) throws ReflectiveOperationException {
    Check.runTestsOf(ImageTest.class);
  }

  /** A stable image that nobody has read, every byte of which is 7. */
  private static long stableImage(int width, int height, int format) {
    byte[] pixels = new byte[Image.bufferSize(16, 16, format)];
    Arrays.fill(pixels, (byte) 7);
    long frame = Image.init(pixels, 16, 16, format);
    long stabilizer = ImageSequenceStabilizer.init();
    ImageSequenceStabilizer.setStableImageSize(stabilizer, width, height);
    ImageSequenceStabilizer.addImage(stabilizer, frame);
    long stable = ImageSequenceStabilizer.getStableImage(stabilizer, frame);
    ImageSequenceStabilizer.release(stabilizer);
    Image.release(frame, pixels);
    return stable;
  }

  static void testNullsGiveTheFailureValues() {
    byte[] data = {1};
    Check.equal(0L, Image.init(null, 1, 1, Image.FORMAT_GRAY8));
    Check.equal(0L, Image.initInt(null, 1, 1, Image.FORMAT_RGBA32));
    Check.equal(-3, Image.getWidth(0) + Image.getHeight(0) + Image.getFormat(0));
    Check.equal(null, Image.getData(0));
    Check.equal(null, Image.getDescription(0));
    Check.that(Image.convertToFormat(Image.FORMAT_RGBA32, 0, data) == data, "the same array");
    Image.setDescription("nowhere", 0);
    Image.release(0, null);
    Image.releaseInt(0, null);
  }

  static void testBufferSizes() {
    int[] sizes = new int[17];
    Arrays.setAll(sizes, format -> Image.bufferSize(5, 3, format));
    Check.equal(
        new int[] {60, 60, 45, 0, 30, 60, 15, 30, 19, 19, 19, 27, 27, 30, 60, 60, 0}, sizes);
    Check.equal(0, Image.bufferSize(-5, -3, Image.FORMAT_GRAY8));
    Check.equal(0, Image.bufferSize(32768, 32768, Image.FORMAT_RGBA32));
  }

  static void testAnImageKeepsItsShapeAndDescription() {
    long image = Image.init(new byte[0], 3, 2, Image.FORMAT_YV16);
    Check.equal(new int[] {3, 2, 13},
        new int[] {Image.getWidth(image), Image.getHeight(image), Image.getFormat(image)});
    Check.equal(null, Image.getDescription(image));
    for (String text : new String[] {"Grüße \0 世界 🙂, and long enough for the heap", ""}) {
      Image.setDescription(text, image);
      Image.setDescription(null, image);
      Check.equal(text, Image.getDescription(image));
    }
    Image.release(image, null);
  }

  static void testGetDataCopiesAnArrayBackedImageAsOftenAsAsked() {
    int[] ints = {0x04030201, 0x08070605};
    long image = Image.initInt(ints, 1, 1, Image.FORMAT_RGBA32);
    Check.equal(new byte[] {1, 2, 3, 4}, Image.getData(image));
    Check.equal(new byte[] {1, 2, 3, 4}, Image.getData(image));
    Image.releaseInt(image, ints);

    long stable = stableImage(2, 2, Image.FORMAT_GRAY8);
    byte[] first = Image.getData(stable);
    Check.equal(new byte[] {7, 7, 7, 7}, first);
    Check.equal(first, Image.getData(stable));
    Image.release(stable, first);
  }

  static void testAConversionThatFitsReachesTheGivenArray() {
    byte[] data = {1, 2, 3, 4, 5, 6, 7, 8};
    long image = Image.init(data, 2, 1, Image.FORMAT_RGBA32);
    Check.that(Image.convertToFormat(Image.FORMAT_RGBA32, image, data) == data, "no conversion");
    Check.that(Image.convertToFormat(Image.FORMAT_RGB24, image, data) == data, "the same array");
    Check.equal(new byte[] {1, 2, 3, 5, 6, 7}, Image.getData(image));
    // It has kept its eight bytes, so it can grow back.
    Check.that(Image.convertToFormat(Image.FORMAT_BGRA32, image, data) == data, "the same array");
    Image.release(image, data);
    Check.equal(new byte[] {3, 2, 1, OPAQUE, 7, 6, 5, OPAQUE}, data);
  }

  static void testAnyOtherConversionMovesIntoANewArray() {
    // The gray image shares the buffer of the YUV one.
    long[] images = {Image.init(new byte[] {7, 7, 7, 7}, 2, 2, Image.FORMAT_GRAY8),
        Image.initInt(new int[] {0x07070707, 0}, 2, 2, Image.FORMAT_YUV420SP),
        stableImage(2, 2, Image.FORMAT_GRAY8)};
    Check.equal(
        new byte[] {7, 7, 7, 7}, Image.convertToFormat(Image.FORMAT_GRAY8, images[1], null));
    for (long image : images) {
      byte[] converted = Image.convertToFormat(Image.FORMAT_YUV420P, image, null);
      Check.equal(new byte[] {7, 7, 7, 7, -128, -128}, converted);
      Check.equal(converted, Image.getData(image));
      Check.equal(Image.FORMAT_YUV420P, Image.getFormat(image));
      Image.release(image, converted);
    }
  }

  static void testAFailedConversionChangesNothing() {
    byte[] data = {1, 2, 3, 4};
    long image = Image.init(data, 2, 2, Image.FORMAT_GRAY8);
    for (int format : new int[] {Image.FORMAT_YV16, 3, -1}) {
      Check.equal(null, Image.convertToFormat(format, image, data));
    }
    Check.equal(data, Image.getData(image));
    Image.release(image, data);

    long tooSmall = Image.init(data, 2, 3, Image.FORMAT_GRAY8);
    Check.equal(null, Image.getData(tooSmall));
    Check.equal(null, Image.convertToFormat(Image.FORMAT_RGBA32, tooSmall, data));
    Image.release(tooSmall, data);
  }

  static void testAFullHeapGivesNullAndNoException() {
    long stable = stableImage(3200, 3200, Image.FORMAT_RGBA32);
    Check.equal(null, Image.getData(stable));
    Check.equal(null, Image.convertToFormat(Image.FORMAT_BGRA32, stable, null));
    Check.equal(Image.FORMAT_RGBA32, Image.getFormat(stable));
    Image.release(stable, null);
  }

  static void testReleaseLetsGoOfTheArray() {
    for (int i = 0; i < 64; i++) {
      byte[] data = new byte[1 << 20];
      long image = Image.init(data, 1024, 1024, Image.FORMAT_GRAY8);
      byte[] converted = Image.convertToFormat(Image.FORMAT_YUV420P, image, data);
      Check.that(converted != null, "room in the heap");
      Image.release(image, converted);
    }
  }
}
