// VGA 640x480 at 60 Hz timing generator. The system clock is 100 MHz; a two-bit
// divider gives the 25 MHz pixel enable. Horizontal: 640 visible, 16 front porch,
// 96 sync, 48 back porch (800). Vertical: 480 visible, 10 front porch, 2 sync,
// 33 back porch (525). The syncs (active low) and video_on are registered.
// Synchronous active-high reset. No state machine: counters and registered decodes.
module vga_timing
  (
   input            clk,
   input            reset,
   output reg       hsync,
   output reg       vsync,
   output reg       video_on,
   output           p_tick,
   output     [9:0] pixel_x,
   output     [9:0] pixel_y
   );

  localparam HD = 640, HF = 16, HS = 96, HB = 48;
  localparam VD = 480, VF = 10, VS = 2,  VB = 33;
  localparam H_TOTAL = HD + HF + HS + HB;   // 800
  localparam V_TOTAL = VD + VF + VS + VB;   // 525

  reg [1:0] pix_cnt;
  reg [9:0] h_count;
  reg [9:0] v_count;

  wire pix_en = (pix_cnt == 2'd3);
  wire h_end  = (h_count == H_TOTAL-1);
  wire v_end  = (v_count == V_TOTAL-1);

  always @(posedge clk)
    if (reset)
      begin
        pix_cnt  <= 0;
        h_count  <= 0;
        v_count  <= 0;
        hsync    <= 1'b1;
        vsync    <= 1'b1;
        video_on <= 1'b0;
      end
    else
      begin
        pix_cnt <= pix_cnt + 1;
        if (pix_en)
          begin
            if (h_end)
              begin
                h_count <= 0;
                if (v_end)
                  v_count <= 0;
                else
                  v_count <= v_count + 1;
              end
            else
              h_count <= h_count + 1;
          end
        hsync    <= ~((h_count >= HD+HF) && (h_count < HD+HF+HS));
        vsync    <= ~((v_count >= VD+VF) && (v_count < VD+VF+VS));
        video_on <= (h_count < HD) && (v_count < VD);
      end

  assign p_tick  = pix_en;
  assign pixel_x = h_count;
  assign pixel_y = v_count;

endmodule
